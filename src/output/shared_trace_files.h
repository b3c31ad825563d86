#pragma once
// What the trace writers of this process share about each trace file that
// is open: a record per file, whatever names and handles the connections
// opened it by. The record owns the file's write lock, so that writers of
// different files never wait for each other, and a count of the writes made
// to the file, so that a writer can tell whether another connection wrote
// to it (or a write of its own was refused or cut short) since its own last
// write.
//
// The record also holds the file's output buffer while a connection that
// asked for one (BUFFER) writes to the file: the outputs of those
// connections go into it in the order they would have been written, and it
// is written to the file when it is full, when such a connection
// disconnects or ends, by the process's buffer flusher
// (output/buffer_flusher.h), on a fatal exception and when the process
// ends. For the count of writes, an output put into the buffer is a write.
//
// The table of records has no fixed size: each record comes from the
// process heap, never from a host block, and goes back there when its last
// writer is done. The table's own lock is taken only to find, add or remove
// a record, never around a write of a connection.
//
// A file is told by its number on its volume, and, once another file of
// the same number is opened, by its volume's serial number too. Where the
// system gives a serial of 0 (as it does for some file systems) two
// volumes' files may have one number: the file's full name, as the system
// resolves it, tells them apart. A file of the same number under another
// name may still be the same file, and so may one whose volume the system
// does not tell: such a file gets a record of its own, sharing neither
// lock nor buffer with any other, and the outputs of both records take
// their line for unknown, never writing on what the other may have
// written.
//
// A file for which no record can be had (no memory) shares the one record
// of such files, which tells every output that its line is unknown. While
// that record has writers, files without a record of their own join it
// too, so that one file never has two. That record never has a buffer: its
// files may be several.

#include <stdint.h>
#include <windows.h>

struct SharedTraceFile {
  // The file's number on its volume. Where another file of the same number
  // is opened, the volume's serial number of each, and where that is 0,
  // its full name (from the process heap, which the record owns): asked
  // (`identityAsked`) through `identityFile`, the handle of the record's
  // first writer while it is open, and answered or not
  // (`identityAnswered`).
  ULONGLONG fileNumber;
  HANDLE identityFile;
  uint32_t identityAsked;
  uint32_t identityAnswered;
  DWORD volume;
  char* fullName;
  // Taken around every write to the file and every use of the buffer;
  // `writes` and `buffered` are read and changed under it.
  SRWLOCK writeLock;
  // Writes made to the file, counting on through wraps. A write refused or
  // cut short counts without being seen by its writer, so that the next
  // output of every writer, its own included, reopens its line.
  uint32_t writes;
  // Non-zero where another record may write to the same file (the record
  // of files without one; two records of one number that the system's
  // answers could not tell apart): every output there takes its line for
  // unknown. Once set it stays, for what the other wrote stays too.
  volatile LONG linesUnknown;
  // Writers that have the file open; changed under the table's lock.
  uint32_t writers;

  // The buffer, 0 while no writer of the file buffers; its room, and the
  // bytes it holds. Made under the table's lock, freed under it and the
  // write lock.
  char* buffer;
  uint32_t bufferRoom;
  uint32_t buffered;
  // The writers that buffer; changed under the table's lock.
  uint32_t bufferWriters;
  // Non-zero when the flusher found bytes in the buffer at its last look and
  // the buffer has not been written since.
  uint32_t heldAtLastLook;
  // The flusher's look that last took the record in hand.
  uint32_t lastLook;
  // Non-zero from the moment the flusher hands the buffer's write to a
  // thread of the system's pool until that write has returned: the flusher
  // passes the file by meanwhile, however long its disk takes.
  uint32_t writeUnderWay;
  // The handle through which the buffer is written: that of the writer
  // that made the buffer, which the record keeps, and closes when it frees
  // the buffer, whichever writers are still there.
  HANDLE bufferFile;
  SharedTraceFile* next;
  // The clock (CLOCK): the tick count (GetTickCount64) when the file's
  // last clock line was made, by whichever writer, and whether it has had
  // one. Under the write lock.
  ULONGLONG clockTick;
  uint32_t clockLines;
};

// Returns the record of the file open as `file`, adding one for a file that
// has none, and counts the caller among its writers. Never 0. With
// `bufferBytes` non-zero the caller asks to buffer: `*buffers` tells whether
// it does, in the record's buffer, which the first of its writers to ask
// made with the room it asked for. It does not when the record is that of
// files without one, or no buffer or flusher can be had.
SharedTraceFile* AttachTraceFile(HANDLE file, uint32_t bufferBytes, bool* buffers);

// The caller no longer writes to `shared` through `file` (and buffered
// there when `buffered`); the last writer frees the record, the last writer
// that buffers writes the buffer and frees it. Returns 1 when the record
// keeps `file` for its buffer, and closes it itself: the caller must not.
// The caller must not hold the write lock.
int DetachTraceFile(SharedTraceFile* shared, bool buffered, HANDLE file);

// Writes what the buffer holds, if anything, and empties it once the write
// has returned, so that a buffer whose writer never comes back still holds
// its bytes: one write, as long as the system takes all of it. A write
// refused or cut short counts among `writes` unseen by every writer, so
// that each reopens its next line. Under the write lock.
void WriteTraceFileBuffer(SharedTraceFile* shared);

// The flusher's look at every buffer: a buffer that held bytes at the
// previous look, and has not been written since, is handed to a thread of
// the system's pool to be written (output/buffer_flusher.h), so that no
// disk holds the flusher up. A file whose write lock is taken, or whose
// buffer's write is still under way, is left for the next look. Takes the
// table's lock only to find the records, never around a write. Returns 0,
// having told the flusher to end, when no file has had a buffer for ten
// looks.
int LookAtTraceFileBuffers();

// The pool's side of a look: writes the buffer of `shared`, which the look
// handed over with a reference (counted among its writers), and lets the
// reference go.
void WriteHandedOverBuffer(SharedTraceFile* shared);

// Writes every buffer now, for a fatal exception or the module's unload,
// when another thread may have stopped for good with a lock held: each
// lock is only tried, up to `attempts` times a millisecond apart, and a
// buffer whose lock cannot be had is left.
void WriteEveryTraceFileBuffer(int attempts);

// The process ends: every other thread is gone, and may have been stopped
// holding a lock or waiting on one. Takes no lock and releases none: each
// buffer is written once as it stands, the one a stopped thread was
// writing included.
void WriteEveryTraceFileBufferAsTheProcessEnds();
