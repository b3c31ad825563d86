/*
 * Watches a module's file, lock, formatting and clock calls by redirecting its import entries to
 * hooks. Install finds the entries and must run before SetMode, which decides which of them lead
 * to hooks. In Record mode the hooks append to one shared log and then call the real function; in
 * NullWrites mode only WriteFile is hooked, and it reports success without writing. Take,
 * TakeFormats and ResetCounts each clear a different part of the shared state. That state has no
 * lock of its own, so recording needs the module to be called from one thread at a time.
 */
#include "file_calls.h"

#include <string.h>

#include <map>

#include "import_patch.h"

namespace {

// These types must match the system functions in parameters and calling convention, because Real
// casts untyped addresses to them and the compiler can't check the match.
typedef HANDLE(WINAPI* CreateFileFunction)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                           DWORD, HANDLE);
typedef BOOL(WINAPI* WriteFileFunction)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef DWORD(WINAPI* SetFilePointerFunction)(HANDLE, LONG, PLONG, DWORD);
typedef BOOL(WINAPI* SetFilePointerExFunction)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);
typedef BOOL(WINAPI* LockFileExFunction)(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED);
typedef BOOL(WINAPI* UnlockFileExFunction)(HANDLE, DWORD, DWORD, DWORD, LPOVERLAPPED);
typedef void(WINAPI* SrwFunction)(PSRWLOCK);
typedef BOOL(WINAPI* CloseHandleFunction)(HANDLE);
typedef int(WINAPI* FormatFunction)(LPSTR, int, LPCSTR, va_list);
typedef BOOL(WINAPI* CounterFunction)(LARGE_INTEGER*);

struct Import {
  const char* dll;
  const char* name;
  void* hook;
  void* real;  // what the module imported before any patch of ours
  bool imported;
};

HMODULE watched = 0;
FileCalls::Mode mode = FileCalls::Mode::Direct;
FileCallLog log;
// The file opened last through the hook, or 0 when none is open. A file opened outside Record mode
// never gets here, so that mode must be set before the module opens its trace.
HANDLE traceFile = 0;
std::map<std::string, int> formats;
uint64_t writes = 0;
uint64_t bytes = 0;

// Positions in `imports`, so that a hook reaches its real function at once.
enum ImportIndex {
  kCreateFile,
  kWriteFile,
  kSetFilePointer,
  kSetFilePointerEx,
  kLockFileEx,
  kUnlockFileEx,
  kAcquireLock,
  kReleaseLock,
  kCloseHandle,
  kFormat,
  kCounter,
  kImportCount
};
void* realFunctions[kImportCount];

template <typename F>
F Real(ImportIndex index) {
  return reinterpret_cast<F>(realFunctions[index]);
}

void Note(FileCall::Kind kind, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0,
          uint32_t e = 0) {
  FileCall call = {kind, {a, b, c, d, e}, 0, 0};
  log.calls.push_back(call);
}

void NotePiece(FileCall::Kind kind, const void* buffer, DWORD length, uint32_t a, uint32_t b) {
  // The piece's offset is the buffer's size before the append, so this line must come first. With
  // 120 bytes stored, a write of 30 is noted at offset 120 and the next one at 150.
  FileCall call = {kind, {a, b, 0, 0, 0}, log.pieces.size(), length};
  log.pieces.append(static_cast<const char*>(buffer), length);
  log.calls.push_back(call);
}

HANDLE WINAPI HookCreateFileA(LPCSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model) {
  HANDLE file = Real<CreateFileFunction>(kCreateFile)(name, access, share, security, disposition,
                                                      flags, model);
  // A failed open leaves no entry and keeps the previous handle.
  if (file != INVALID_HANDLE_VALUE) {
    traceFile = file;
    Note(FileCall::Open, access, share, disposition, flags);
  }
  return file;
}

BOOL WINAPI HookWriteFile(HANDLE file, LPCVOID buffer, DWORD length, LPDWORD written,
                          LPOVERLAPPED overlapped) {
  // Counts writes to every file, not just the trace, and in both modes that hook WriteFile. Direct
  // sessions bypass the hook and leave the counts alone.
  ++writes;
  bytes += length;
  if (mode == FileCalls::Mode::NullWrites) {
    // The caller has to see its full length as written, or it could take the answer for a short
    // write.
    if (written != 0) *written = length;
    return TRUE;
  }
  // Only Record mode gets this far, as Patch installs the hook in no other mode but NullWrites.
  // The bytes are noted before the real call, so a write that then fails is in the log too.
  if (file == traceFile) {
    if (overlapped != 0) {
      NotePiece(FileCall::WriteAt, buffer, length, overlapped->Offset, overlapped->OffsetHigh);
    } else {
      NotePiece(FileCall::Write, buffer, length, 0, 0);
    }
  }
  return Real<WriteFileFunction>(kWriteFile)(file, buffer, length, written, overlapped);
}

DWORD WINAPI HookSetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method) {
  // Noted before the real call, which overwrites the high part of the distance with that of the
  // new position.
  if (file == traceFile && mode == FileCalls::Mode::Record) {
    Note(FileCall::Seek, static_cast<uint32_t>(distance), high ? static_cast<uint32_t>(*high) : 0,
         method);
  }
  return Real<SetFilePointerFunction>(kSetFilePointer)(file, distance, high, method);
}

BOOL WINAPI HookSetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position,
                                 DWORD method) {
  if (file == traceFile && mode == FileCalls::Mode::Record) {
    Note(FileCall::SeekEx, distance.LowPart, static_cast<uint32_t>(distance.HighPart), method);
  }
  return Real<SetFilePointerExFunction>(kSetFilePointerEx)(file, distance, position, method);
}

BOOL WINAPI HookLockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lengthLow,
                           DWORD lengthHigh, LPOVERLAPPED overlapped) {
  if (file == traceFile && mode == FileCalls::Mode::Record) {
    // The start of the range comes from the OVERLAPPED structure. An unlock puts 0 in the place of
    // the flags, so that both kinds keep offset and length in the same positions.
    Note(FileCall::LockRange, flags, overlapped->Offset, overlapped->OffsetHigh, lengthLow,
         lengthHigh);
  }
  return Real<LockFileExFunction>(kLockFileEx)(file, flags, reserved, lengthLow, lengthHigh,
                                               overlapped);
}

BOOL WINAPI HookUnlockFileEx(HANDLE file, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                             LPOVERLAPPED overlapped) {
  if (file == traceFile && mode == FileCalls::Mode::Record) {
    Note(FileCall::UnlockRange, 0, overlapped->Offset, overlapped->OffsetHigh, lengthLow,
         lengthHigh);
  }
  return Real<UnlockFileExFunction>(kUnlockFileEx)(file, reserved, lengthLow, lengthHigh,
                                                   overlapped);
}

void WINAPI HookAcquireSRWLockExclusive(PSRWLOCK lock) {
  // Covers every exclusive SRW lock the module takes, whichever it is. The note precedes the wait,
  // so it marks the request for the lock, not its acquisition.
  if (mode == FileCalls::Mode::Record) Note(FileCall::Lock);
  Real<SrwFunction>(kAcquireLock)(lock);
}

void WINAPI HookReleaseSRWLockExclusive(PSRWLOCK lock) {
  if (mode == FileCalls::Mode::Record) Note(FileCall::Unlock);
  Real<SrwFunction>(kReleaseLock)(lock);
}

BOOL WINAPI HookCloseHandle(HANDLE file) {
  // The test for 0 keeps a close of a null handle from being logged while no trace is open.
  if (file == traceFile && traceFile != 0) {
    if (mode == FileCalls::Mode::Record) Note(FileCall::Close);
    // The system can reuse a closed handle's value, so keeping it would make a later, unrelated
    // file look like the trace.
    traceFile = 0;
  }
  return Real<CloseHandleFunction>(kCloseHandle)(file);
}

int WINAPI HookWvnsprintfA(LPSTR buffer, int size, LPCSTR format, va_list arguments) {
  // Formats are counted by their text, not their address. A std::string can't be built from a null
  // pointer, hence the substitute.
  if (mode == FileCalls::Mode::Record) ++formats[format != 0 ? format : ""];
  return Real<FormatFunction>(kFormat)(buffer, size, format, arguments);
}

BOOL WINAPI HookQueryPerformanceCounter(LARGE_INTEGER* reading) {
  if (mode == FileCalls::Mode::Record) Note(FileCall::ClockReading);
  return Real<CounterFunction>(kCounter)(reading);
}

// The rows must stand in the order of ImportIndex. Real picks functions by that index and Patch
// recognises WriteFile by it, so a misplaced row would send a hook to a function with another
// signature.
Import imports[] = {
    {"kernel32.dll", "CreateFileA", reinterpret_cast<void*>(&HookCreateFileA), 0, false},
    {"kernel32.dll", "WriteFile", reinterpret_cast<void*>(&HookWriteFile), 0, false},
    {"kernel32.dll", "SetFilePointer", reinterpret_cast<void*>(&HookSetFilePointer), 0, false},
    {"kernel32.dll", "SetFilePointerEx", reinterpret_cast<void*>(&HookSetFilePointerEx), 0, false},
    {"kernel32.dll", "LockFileEx", reinterpret_cast<void*>(&HookLockFileEx), 0, false},
    {"kernel32.dll", "UnlockFileEx", reinterpret_cast<void*>(&HookUnlockFileEx), 0, false},
    {"kernel32.dll", "AcquireSRWLockExclusive",
     reinterpret_cast<void*>(&HookAcquireSRWLockExclusive), 0, false},
    {"kernel32.dll", "ReleaseSRWLockExclusive",
     reinterpret_cast<void*>(&HookReleaseSRWLockExclusive), 0, false},
    {"kernel32.dll", "CloseHandle", reinterpret_cast<void*>(&HookCloseHandle), 0, false},
    {"shlwapi.dll", "wvnsprintfA", reinterpret_cast<void*>(&HookWvnsprintfA), 0, false},
    {"kernel32.dll", "QueryPerformanceCounter",
     reinterpret_cast<void*>(&HookQueryPerformanceCounter), 0, false},
};

// Hooks every import (`all`), only WriteFile, or none.
void Patch(bool all, bool writeFile) {
  for (int i = 0; i < kImportCount; ++i) {
    Import& import = imports[i];
    if (!import.imported) continue;
    bool hooked = all || (writeFile && i == kWriteFile);
    // Entries that aren't to be hooked are written back to the real address, so one pass also
    // removes the hooks of the previous mode.
    PatchImport(watched, import.dll, import.name, hooked ? import.hook : import.real);
  }
}

}  // namespace

size_t FileCallLog::Writes() const {
  // Counts the log's entries, so it can be lower than WriteCount, which includes unmade writes and
  // those to other files.
  size_t count = 0;
  for (const FileCall& call : calls) {
    if (call.kind == FileCall::Write || call.kind == FileCall::WriteAt) ++count;
  }
  return count;
}

namespace FileCalls {

bool Install(HMODULE module) {
  watched = module;
  for (Import& import : imports) {
    // Patching with the system's own address finds the import and changes
    // nothing; what it replaced is the module's current target.
    HMODULE dll = GetModuleHandleA(import.dll);
    void* system = dll != 0 ? reinterpret_cast<void*>(GetProcAddress(dll, import.name)) : 0;
    // GetModuleHandleA doesn't load anything, so a DLL that isn't in the process yet is passed
    // over and its functions stay unhooked.
    if (system == 0) continue;
    void* previous = PatchImport(module, import.dll, import.name, system);
    import.imported = previous != 0;
    import.real = system;
  }
  for (int i = 0; i < kImportCount; ++i) realFunctions[i] = imports[i].real;
  // The loop has left the imports it found at the system's addresses, which is just what Direct
  // mode means.
  mode = Mode::Direct;
  // WriteFile is the one import that decides success; the others may be absent.
  return imports[kWriteFile].imported;
}

void SetMode(Mode newMode) {
  // The log and the counts survive a change of mode, so a caller has to take or reset them between
  // sessions.
  mode = newMode;
  // Answering writes unmade needs the WriteFile hook alone; everything else
  // then runs as in a direct session.
  Patch(newMode == Mode::Record, newMode == Mode::NullWrites);
}

void Mark(FileCall::Kind kind) {
  if (mode == Mode::Record) Note(kind);
}

FileCallLog Take() {
  FileCallLog taken;
  // Calls refer to their bytes by offset, so both parts must leave together. The swaps empty the
  // log, and the next recording starts again at offset 0.
  taken.calls.swap(log.calls);
  taken.pieces.swap(log.pieces);
  return taken;
}

std::map<std::string, int> TakeFormats() {
  std::map<std::string, int> taken;
  taken.swap(formats);
  return taken;
}

void ResetCounts() {
  writes = 0;
  bytes = 0;
}

uint64_t WriteCount() { return writes; }
uint64_t ByteCount() { return bytes; }

std::vector<std::string> ImportedNames() {
  std::vector<std::string> names;
  for (const Import& import : imports) {
    if (import.imported) names.push_back(import.name);
  }
  return names;
}

}  // namespace FileCalls
