#include "module_hooks.h"

#include <string.h>

#include <deque>
#include <map>
#include <mutex>

#include "import_patch.h"
#include "module_entry.h"

namespace {

// The mutex is allocated once and not deleted, so a hook called late in process exit still finds
// it, whatever the order of static destruction.
std::mutex& Guard() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

struct State {
  std::vector<BoxRecord> boxes;
  std::function<void(const BoxRecord&)> boxObserver;
  std::map<std::string, int> profile;
  bool profilePassThrough = false;
  std::vector<std::string> profileReads;
  bool fixedClock = false;
  bool failFrequency = false;
  int64_t frequency = 0;
  int64_t nextReading = 0;
  int64_t step = 0;
  uint32_t nextTick = 0;
  uint32_t tickStep = 0;
  std::deque<CounterReading> queuedReadings;
  std::deque<uint32_t> queuedTicks;
  int frequencyCalls = 0;
  bool fixedWallClock = false;
  uint64_t utc = 0;
  int offsetMinutes = 0;
  uint64_t tick64 = 0;
  int wallClockReadings = 0;
};

// Kept alive to the end of the process like the mutex. The reference may be used only while
// Guard() is held.
State& Hooks() {
  static State* state = new State();
  return *state;
}

typedef UINT(WINAPI* GetProfileIntFunction)(LPCSTR, LPCSTR, INT);
typedef DWORD(WINAPI* GetProfileStringFunction)(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD);
typedef BOOL(WINAPI* CounterFunction)(LARGE_INTEGER*);
typedef DWORD(WINAPI* TickFunction)();

GetProfileIntFunction realGetProfileInt = 0;
GetProfileStringFunction realGetProfileString = 0;
CounterFunction realFrequency = 0;
CounterFunction realCounter = 0;
TickFunction realTick = 0;
typedef ULONGLONG(WINAPI* Tick64Function)();
typedef VOID(WINAPI* SystemTimeFunction)(FILETIME*);
typedef BOOL(WINAPI* LocalTimeFunction)(const FILETIME*, FILETIME*);
Tick64Function realTick64 = 0;
SystemTimeFunction realSystemTime = 0;
LocalTimeFunction realLocalTime = 0;

// Answers IDOK whatever buttons the style asks for. The record is stored before the observer runs,
// so the observer finds it in Boxes().
int WINAPI HookMessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  BoxRecord record{text ? text : "", caption ? caption : "", style};
  std::function<void(const BoxRecord&)> observer;
  {
    std::lock_guard<std::mutex> lock(Guard());
    Hooks().boxes.push_back(record);
    observer = Hooks().boxObserver;
  }
  // Called on a copy and outside the lock: the mutex is not recursive, so an observer that calls
  // Boxes() or ClearBoxes() would otherwise deadlock.
  if (observer) observer(record);
  return IDOK;
}

UINT WINAPI HookGetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
  {
    std::lock_guard<std::mutex> lock(Guard());
    State& s = Hooks();
    s.profileReads.push_back(std::string(section ? section : "") + "/" + (key ? key : "") + "/" +
                             std::to_string(defaultValue));
    // The key alone decides, with its case; the section only appears in the read log.
    auto it = s.profile.find(key ? key : "");
    if (it != s.profile.end()) return static_cast<UINT>(it->second);
    if (!s.profilePassThrough) return static_cast<UINT>(defaultValue);
  }
  return realGetProfileInt(section, key, defaultValue);
}

// The same table as text, for a key the module reads as both.
DWORD WINAPI HookGetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR text,
                                   DWORD size) {
  std::string answer;
  {
    std::lock_guard<std::mutex> lock(Guard());
    State& s = Hooks();
    auto it = s.profile.find(key ? key : "");
    if (it != s.profile.end()) {
      answer = std::to_string(it->second);
    } else if (!s.profilePassThrough) {
      answer = defaultText ? defaultText : "";
    } else {
      answer.clear();
      return realGetProfileString(section, key, defaultText, text, size);
    }
  }
  if (size == 0) return 0;
  size_t length = answer.size() < size - 1 ? answer.size() : size - 1;
  memcpy(text, answer.data(), length);
  text[length] = 0;
  return static_cast<DWORD>(length);
}

BOOL WINAPI HookQueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  {
    std::lock_guard<std::mutex> lock(Guard());
    State& s = Hooks();
    // Counted in every mode, so failed and passed-through calls are included.
    ++s.frequencyCalls;
    if (s.fixedClock) {
      if (s.failFrequency) return FALSE;
      frequency->QuadPart = s.frequency;
      return TRUE;
    }
  }
  return realFrequency(frequency);
}

BOOL WINAPI HookQueryPerformanceCounter(LARGE_INTEGER* counter) {
  {
    std::lock_guard<std::mutex> lock(Guard());
    State& s = Hooks();
    // Queued readings win over both clocks, the real one included. A failed reading uses up its
    // place in the queue but leaves the caller's value untouched, and the stepping clock does not
    // move meanwhile.
    if (!s.queuedReadings.empty()) {
      CounterReading reading = s.queuedReadings.front();
      s.queuedReadings.pop_front();
      if (reading.ok) counter->QuadPart = reading.value;
      return reading.ok ? TRUE : FALSE;
    }
    if (s.fixedClock) {
      // Gives the present reading and then advances: a first reading of 1000 with step 50 yields
      // 1000, 1050, 1100.
      counter->QuadPart = s.nextReading;
      s.nextReading += s.step;
      return TRUE;
    }
  }
  return realCounter(counter);
}

DWORD WINAPI HookGetTickCount() {
  {
    std::lock_guard<std::mutex> lock(Guard());
    State& s = Hooks();
    if (!s.queuedTicks.empty()) {
      uint32_t tick = s.queuedTicks.front();
      s.queuedTicks.pop_front();
      return tick;
    }
    if (s.fixedClock) {
      uint32_t tick = s.nextTick;
      // Unsigned, so it wraps as the system's tick count does: 0xFFFFFFF0 with a step of 0x20 is
      // followed by 0x10.
      s.nextTick += s.tickStep;
      return tick;
    }
  }
  return realTick();
}

ULONGLONG WINAPI HookGetTickCount64() {
  {
    std::lock_guard<std::mutex> lock(Guard());
    if (Hooks().fixedWallClock) return Hooks().tick64;
  }
  return realTick64();
}

VOID WINAPI HookGetSystemTimeAsFileTime(FILETIME* time) {
  {
    std::lock_guard<std::mutex> lock(Guard());
    State& s = Hooks();
    ++s.wallClockReadings;
    if (s.fixedWallClock) {
      time->dwLowDateTime = static_cast<DWORD>(s.utc);
      time->dwHighDateTime = static_cast<DWORD>(s.utc >> 32);
      return;
    }
  }
  realSystemTime(time);
}

BOOL WINAPI HookFileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  int64_t offset = 0;
  {
    std::lock_guard<std::mutex> lock(Guard());
    if (!Hooks().fixedWallClock) return realLocalTime(utc, local);
    offset = static_cast<int64_t>(Hooks().offsetMinutes) * 600000000;
  }
  uint64_t value = (static_cast<uint64_t>(utc->dwHighDateTime) << 32) | utc->dwLowDateTime;
  value += static_cast<uint64_t>(offset);
  local->dwLowDateTime = static_cast<DWORD>(value);
  local->dwHighDateTime = static_cast<DWORD>(value >> 32);
  return TRUE;
}

// Hooks one import and sets `any` when the module has it; `any` is not cleared otherwise, so one
// flag can gather the outcome of several calls.
template <typename F>
void Patch(HMODULE module, const char* dll, const char* name, void* hook, F* real, bool* any) {
  void* previous = PatchImport(module, dll, name, hook);
  if (previous == 0) return;
  *any = true;
  // On a second Install of the same module the slot already holds the hook. Keeping that as the
  // real function would make pass-through call itself without end. The first real address found is
  // kept for later modules too.
  if (previous != hook && *real == 0) *real = reinterpret_cast<F>(previous);
}

}  // namespace

namespace ModuleHooks {

bool Install(HMODULE module) {
  std::lock_guard<std::mutex> lock(Guard());
  bool any = false;
  void* unusedReal = 0;
  Patch(module, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(&HookMessageBoxA), &unusedReal,
        &any);
  Patch(module, "kernel32.dll", "GetProfileIntA", reinterpret_cast<void*>(&HookGetProfileIntA),
        &realGetProfileInt, &any);
  Patch(module, "kernel32.dll", "GetProfileStringA", reinterpret_cast<void*>(&HookGetProfileStringA),
        &realGetProfileString, &any);
  Patch(module, "kernel32.dll", "QueryPerformanceFrequency",
        reinterpret_cast<void*>(&HookQueryPerformanceFrequency), &realFrequency, &any);
  Patch(module, "kernel32.dll", "QueryPerformanceCounter",
        reinterpret_cast<void*>(&HookQueryPerformanceCounter), &realCounter, &any);
  Patch(module, "kernel32.dll", "GetTickCount", reinterpret_cast<void*>(&HookGetTickCount),
        &realTick, &any);
  Patch(module, "kernel32.dll", "GetTickCount64", reinterpret_cast<void*>(&HookGetTickCount64),
        &realTick64, &any);
  Patch(module, "kernel32.dll", "GetSystemTimeAsFileTime",
        reinterpret_cast<void*>(&HookGetSystemTimeAsFileTime), &realSystemTime, &any);
  Patch(module, "kernel32.dll", "FileTimeToLocalFileTime",
        reinterpret_cast<void*>(&HookFileTimeToLocalFileTime), &realLocalTime, &any);
  // The real functions, for pass-through, even where the module had no import.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (!realGetProfileInt)
    realGetProfileInt = EntryOf<GetProfileIntFunction>(kernel, "GetProfileIntA");
  if (!realGetProfileString)
    realGetProfileString = EntryOf<GetProfileStringFunction>(kernel, "GetProfileStringA");
  if (!realFrequency) realFrequency = EntryOf<CounterFunction>(kernel, "QueryPerformanceFrequency");
  if (!realCounter) realCounter = EntryOf<CounterFunction>(kernel, "QueryPerformanceCounter");
  if (!realTick) realTick = reinterpret_cast<TickFunction>(GetProcAddress(kernel, "GetTickCount"));
  if (!realTick64) realTick64 = EntryOf<Tick64Function>(kernel, "GetTickCount64");
  if (!realSystemTime)
    realSystemTime = EntryOf<SystemTimeFunction>(kernel, "GetSystemTimeAsFileTime");
  if (!realLocalTime) realLocalTime = EntryOf<LocalTimeFunction>(kernel, "FileTimeToLocalFileTime");
  return any;
}

void Reset() {
  std::lock_guard<std::mutex> lock(Guard());
  // Takes the observer, the queues and the frequency count with it. The import tables stay
  // patched, so the hooks remain in place.
  Hooks() = State();
}

std::vector<BoxRecord> Boxes() {
  std::lock_guard<std::mutex> lock(Guard());
  return Hooks().boxes;
}

void ClearBoxes() {
  std::lock_guard<std::mutex> lock(Guard());
  Hooks().boxes.clear();
}

void SetBoxObserver(std::function<void(const BoxRecord&)> observer) {
  std::lock_guard<std::mutex> lock(Guard());
  Hooks().boxObserver = observer;
}

void SetProfileInt(const char* key, int value) {
  std::lock_guard<std::mutex> lock(Guard());
  Hooks().profile[key] = value;
}

void ClearProfile() {
  std::lock_guard<std::mutex> lock(Guard());
  Hooks().profile.clear();
  // The read log goes with the values; the pass-through setting stays as it is.
  Hooks().profileReads.clear();
}

void SetProfilePassThrough(bool on) {
  std::lock_guard<std::mutex> lock(Guard());
  Hooks().profilePassThrough = on;
}

std::vector<std::string> ProfileReads() {
  std::lock_guard<std::mutex> lock(Guard());
  return Hooks().profileReads;
}

void UseRealClock() {
  std::lock_guard<std::mutex> lock(Guard());
  State& s = Hooks();
  s.fixedClock = false;
  s.fixedWallClock = false;
  s.failFrequency = false;
  s.queuedReadings.clear();
  s.queuedTicks.clear();
}

// Queued readings and a planned frequency failure survive this call; the queue is used up before
// `firstReading` is given out.
void UseSteppingClock(int64_t frequency, int64_t firstReading, int64_t step, uint32_t firstTick,
                      uint32_t tickStep) {
  std::lock_guard<std::mutex> lock(Guard());
  State& s = Hooks();
  s.fixedClock = true;
  s.frequency = frequency;
  s.nextReading = firstReading;
  s.step = step;
  s.nextTick = firstTick;
  s.tickStep = tickStep;
}

void QueueCounterReadings(const std::vector<CounterReading>& readings) {
  std::lock_guard<std::mutex> lock(Guard());
  for (const CounterReading& r : readings) Hooks().queuedReadings.push_back(r);
}

void QueueTickReadings(const std::vector<uint32_t>& ticks) {
  std::lock_guard<std::mutex> lock(Guard());
  for (uint32_t t : ticks) Hooks().queuedTicks.push_back(t);
}

void FailFrequency(bool fail) {
  std::lock_guard<std::mutex> lock(Guard());
  Hooks().failFrequency = fail;
}

int FrequencyCalls() {
  std::lock_guard<std::mutex> lock(Guard());
  return Hooks().frequencyCalls;
}

void UseFixedWallClock(uint64_t utc, int offsetMinutes, uint64_t tick) {
  std::lock_guard<std::mutex> lock(Guard());
  State& s = Hooks();
  s.fixedWallClock = true;
  s.utc = utc;
  s.offsetMinutes = offsetMinutes;
  s.tick64 = tick;
}

uint64_t WallClockTime(int year, int month, int day, int hour, int minute, int second,
                       int milliseconds) {
  SYSTEMTIME fields = {};
  fields.wYear = static_cast<WORD>(year);
  fields.wMonth = static_cast<WORD>(month);
  fields.wDay = static_cast<WORD>(day);
  fields.wHour = static_cast<WORD>(hour);
  fields.wMinute = static_cast<WORD>(minute);
  fields.wSecond = static_cast<WORD>(second);
  fields.wMilliseconds = static_cast<WORD>(milliseconds);
  FILETIME time = {};
  SystemTimeToFileTime(&fields, &time);
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

int WallClockReadings() {
  std::lock_guard<std::mutex> lock(Guard());
  return Hooks().wallClockReadings;
}

}  // namespace ModuleHooks
