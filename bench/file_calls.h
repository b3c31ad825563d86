#pragma once
// Watches the trace module's file calls through its import table (and its
// calls of the system's formatter, by format): counts
// the system writes and their bytes, records every call on the trace file
// so that the floor can replay them, or answers the writes without
// making them, so that the module's own work can be timed alone.
//
// Process-wide; one module at a time, driven from one thread.

#include <windows.h>

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

// One call the module made on its trace file, with what it was given.
struct FileCall {
  enum Kind {
    Open,
    Seek,
    SeekEx,
    Write,
    WriteAt,
    LockRange,
    UnlockRange,
    Lock,
    Unlock,
    Close,
    // A reading of the performance counter: a system call of its own under
    // some systems, which a timed request makes twice.
    ClockReading,
    // Marks, not calls: where the host handed in a request, where the
    // module called the driver.
    RequestStart,
    DriverCall
  };
  Kind kind;
  uint32_t args[5];    // Open: access, share, disposition, flags; Seek: distance, method;
                       // WriteAt: offset low, high; LockRange: flags, offset low, high,
                       // length low, high
  size_t pieceOffset;  // Write, WriteAt: where the bytes stand in FileCallLog::pieces
  size_t pieceLength;
};

struct FileCallLog {
  std::vector<FileCall> calls;
  std::string pieces;  // the bytes of every write, one after the other
  size_t Writes() const;
};

namespace FileCalls {

enum class Mode {
  Direct,      // the module calls the system itself; nothing is watched
  Record,      // every call is recorded, then made
  NullWrites,  // writes are counted and answered as done, never made
};

// Finds the module's imports of the file, write-lock and clock functions.
// Returns false when it imports no WriteFile.
bool Install(HMODULE module);

// Switches the mode; Direct puts the module's own imports back.
void SetMode(Mode mode);

// Adds a mark to the record (in Record mode only).
void Mark(FileCall::Kind kind);

// What was recorded since the last Take, handed over and forgotten.
FileCallLog Take();

// The calls of the system's formatter (wvnsprintfA) recorded since the
// last TakeFormats, by format, handed over and forgotten.
std::map<std::string, int> TakeFormats();

// Writes and bytes counted since the last reset, in Record and NullWrites.
void ResetCounts();
uint64_t WriteCount();
uint64_t ByteCount();

// The names of the functions the module imports, for the report.
std::vector<std::string> ImportedNames();

}  // namespace FileCalls
