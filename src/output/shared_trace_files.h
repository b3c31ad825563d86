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
// A file that cannot be told apart, or one for which no record can be had,
// shares the one record of such files, which tells every output that its
// line is unknown: a connection there reopens its line on every output,
// never writing on another's. While that record has writers, files without
// a record of their own join it too, so that one file never has two. That
// record never has a buffer: its files may be several.

#include <stdint.h>
#include <windows.h>

struct SharedTraceFile {
  // The file's number on its volume, which stands for the file: the volume's
  // own serial number costs the system far more to find, and two files of
  // different volumes with one number only take each other's writes for
  // interruptions.
  LONGLONG fileNumber;
  // Taken around every write to the file and every use of the buffer;
  // `writes` and `buffered` are read and changed under it.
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

  // The buffer, 0 while no writer of the file buffers; its room, and the
  // bytes it holds. Made and freed under the table's lock and the write lock.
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
  // The handle through which the buffer is written: that of the writer
  // that made the buffer, which the record keeps, and closes when it frees
  // the buffer, whichever writers are still there. And the volume of its
  // file once a second writer asked (`bufferVolumeKnown`), so that a
  // connection of another volume whose file has the same number never
  // writes into it.
  HANDLE bufferFile;
  DWORD bufferVolume;
  uint32_t bufferVolumeKnown;
  SharedTraceFile* next;
};

// Returns the record of the file open as `file`, adding one for a file that
// has none, and counts the caller among its writers. Never 0. With
// `bufferBytes` non-zero the caller asks to buffer: `*buffers` tells whether
// it does, in the record's buffer, which the first of its writers to ask
// made with the room it asked for. It does not when the record is that of
// files without one, no buffer or flusher can be had, or the buffer is of
// a file on another volume.
SharedTraceFile* AttachTraceFile(HANDLE file, uint32_t bufferBytes, bool* buffers);

// The caller no longer writes to `shared` through `file` (and buffered
// there when `buffered`); the last writer frees the record, the last writer
// that buffers writes the buffer and frees it. Returns 1 when the record
// keeps `file` for its buffer, and closes it itself: the caller must not.
// The caller must not hold the write lock.
int DetachTraceFile(SharedTraceFile* shared, bool buffered, HANDLE file);

// Writes what the buffer holds, if anything, and empties it: one write, as
// long as the system takes all of it. A write refused or cut short counts
// among `writes` unseen by every writer, so that each reopens its next
// line. Under the write lock.
void WriteTraceFileBuffer(SharedTraceFile* shared);

// The flusher's look at every buffer: a buffer that held bytes at the
// previous look, and has not been written since, is written now. A file
// whose write lock is taken is left for the next look. Takes the table's
// lock only to find the records, never around a write. Returns 0, having
// told the flusher to end, when no file has had a buffer for ten looks.
int LookAtTraceFileBuffers();

// Writes every buffer now, for a fatal exception or the end of the process,
// when another thread may have stopped for good with a lock held: each
// lock is only tried, up to `attempts` times a millisecond apart, and a
// buffer whose lock cannot be had is left. With `walkWithoutTableLock`
// (the process ends: no other thread runs any more) the table is walked
// even when its lock cannot be had.
void WriteEveryTraceFileBuffer(int attempts, bool walkWithoutTableLock);
