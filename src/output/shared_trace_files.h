#pragma once
// What the trace writers of this process share. One lock serialises their
// writes: where the system emulates an append-only handle by reading the
// size and then writing at that offset, two writers could otherwise land on
// the same end. And for each trace file that is open, a count of the writes
// made to it, so that a writer can tell whether another connection of the
// process wrote to the same file between two writes of its own, whatever
// names and handles the connections opened it by.
//
// The records live in the module's own memory, never in a host block: a
// file that cannot be told apart, or one more than the table holds, shares
// one record with every other such file, so that writers there take each
// other's writes for interruptions, never the other way round.

#include <stdint.h>
#include <windows.h>

struct SharedTraceFile {
  // The file's number on its volume, which stands for the file: the volume's
  // own serial number costs the system far more to find, and two files of
  // different volumes with one number only take each other's writes for
  // interruptions.
  LONGLONG fileNumber;
  uint32_t writers;  // writers that have the file open; 0 marks a free record
  uint32_t writes;   // writes made to the file, counting on through wraps
};

// Takes and releases the lock that every write of the module to a trace
// file is made under. Not re-entrant.
void LockTraceFiles();
void UnlockTraceFiles();

// Returns the record of the file open as `file`, adding one for a file that
// has none, and counts the caller among its writers. Takes the lock itself.
// Never 0.
SharedTraceFile* AttachTraceFile(HANDLE file);

// The caller no longer writes to `shared`; the last writer frees the record.
// Takes the lock itself.
void DetachTraceFile(SharedTraceFile* shared);
