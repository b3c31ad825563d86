#pragma once
// What the trace writers of this process share about each trace file that
// is open: a record per file, whatever names and handles the connections
// opened it by. The record owns the file's write lock, so that writers of
// different files never wait for each other, and a count of the writes made
// to the file, so that a writer can tell whether another connection wrote
// to it (or a write of its own was refused or cut short) since its own last
// write.
//
// The table of records has no fixed size: each record comes from the
// process heap, never from a host block, and goes back there when its last
// writer is done. The table's own lock is taken only to find, add or remove
// a record, never around a write.
//
// A file that cannot be told apart, or one for which no record can be had,
// shares the one record of such files, which tells every output that its
// line is unknown: a connection there reopens its line on every output,
// never writing on another's. While that record has writers, files without
// a record of their own join it too, so that one file never has two.

#include <stdint.h>
#include <windows.h>

struct SharedTraceFile {
  // The file's number on its volume, which stands for the file: the volume's
  // own serial number costs the system far more to find, and two files of
  // different volumes with one number only take each other's writes for
  // interruptions.
  LONGLONG fileNumber;
  // Taken around every write to the file; `writes` is read and changed
  // under it.
  SRWLOCK writeLock;
  // Writes made to the file, counting on through wraps. A write refused or
  // cut short counts without being seen by its writer, so that the next
  // output of every writer, its own included, reopens its line.
  uint32_t writes;
  // Non-zero for the record of files without one of their own: every
  // output there takes its line for unknown.
  uint32_t linesUnknown;
  // Writers that have the file open; changed under the table's lock.
  uint32_t writers;
  SharedTraceFile* next;
};

// Returns the record of the file open as `file`, adding one for a file that
// has none, and counts the caller among its writers. Never 0.
SharedTraceFile* AttachTraceFile(HANDLE file);

// The caller no longer writes to `shared`; the last writer frees the record.
// The caller must not hold its write lock.
void DetachTraceFile(SharedTraceFile* shared);
