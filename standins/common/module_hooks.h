#pragma once
// Steering what a loaded trace module asks of the system, through its
// import table: message boxes are recorded and answered at once, WIN.INI
// integers come from a table, and the clock can be fixed or made to fail.
// All of it is process-wide and may be used from any thread.

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

struct BoxRecord {
  std::string text;
  std::string caption;
  unsigned style;
};

struct CounterReading {
  bool ok;
  int64_t value;
};

namespace ModuleHooks {

// Patches the module's imports of MessageBoxA, GetProfileIntA, GetProfileStringA,
// QueryPerformanceFrequency, QueryPerformanceCounter, GetTickCount, and of
// the wall clock: GetTickCount64, GetSystemTimeAsFileTime and
// FileTimeToLocalFileTime.
// Returns false when the module imports none of them.
bool Install(HMODULE module);

// Back to the start: no boxes, no profile values (every key gives its
// default), the real clock.
void Reset();

// Message boxes shown so far, oldest first.
std::vector<BoxRecord> Boxes();
void ClearBoxes();
// Called for every box, on the caller's thread, before it is answered.
void SetBoxObserver(std::function<void(const BoxRecord&)> observer);

// WIN.INI integers of section QXTRACE (or any section), read as integers or
// as text: a key without a value gives the caller's default, or with
// pass-through on, what the system reads.
void SetProfileInt(const char* key, int value);
void ClearProfile();
void SetProfilePassThrough(bool on);
// "SECTION/key/default" of every read, oldest first.
std::vector<std::string> ProfileReads();

// The real clock.
void UseRealClock();
// A fixed clock: the first counter reading is `firstReading`, each later one
// `step` further; the tick count starts at `firstTick` and moves by `tickStep`.
void UseSteppingClock(int64_t frequency, int64_t firstReading, int64_t step, uint32_t firstTick,
                      uint32_t tickStep);
// Readings given out before the fixed clock's own, in this order.
void QueueCounterReadings(const std::vector<CounterReading>& readings);
void QueueTickReadings(const std::vector<uint32_t>& ticks);
// Makes QueryPerformanceFrequency fail (with the fixed clock).
void FailFrequency(bool fail);
int FrequencyCalls();

// A fixed wall clock: the system time is `utc` (100-nanosecond units since
// 1601, as a FILETIME), the local time `offsetMinutes` east of it (west
// negative), and GetTickCount64 answers `tick`. Each may be set again at
// any time; UseRealClock goes back to the system's.
void UseFixedWallClock(uint64_t utc, int offsetMinutes, uint64_t tick);
// The system time as a FILETIME value, from its fields.
uint64_t WallClockTime(int year, int month, int day, int hour, int minute, int second,
                       int milliseconds);
// Readings of the system time (GetSystemTimeAsFileTime) so far.
int WallClockReadings();

}  // namespace ModuleHooks
