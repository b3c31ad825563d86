#pragma once
// The trace writer that appends to the trace file. One per trace context,
// used on that connection's thread. Writers of different connections may
// share one file: the file is opened for appending only, so the system puts
// every write at the end, and within the process the file's own lock keeps
// one writer's write from landing on another's where the system's append is
// emulated. Writers of the process that share a file also share its count
// of writes (output/shared_trace_files.h), so each can tell whether another
// connection wrote to it since its own last write, or whether a write was
// refused or cut short, which leaves the file's last line unknown. A
// writer asked to buffer puts its outputs into the file's shared buffer
// instead, in the same order; its writes are then the buffer's.

#include <windows.h>

#include "host/host_runtime.h"
#include "host/request_block.h"
#include "output/shared_trace_files.h"
#include "output/trace_writer.h"

class TraceFileWriter : public TraceWriter {
 public:
  // A writer whose file has a buffer of `bufferBytes` (0: none).
  TraceFileWriter(HINSTANCE moduleInstance, const RequestBlock* requestBlock, uint32_t bufferBytes);
  ~TraceFileWriter() override;

  int Open(bool showNotice) override;
  int Write(const char* text) override;
  int Close() override;
  bool BeginOutput(size_t length) override;
  int WritePiece(const char* bytes, size_t length) override;
  void EndOutput() override;
  size_t ClockLine(char* out, size_t size, bool connectionStarts) override;
  void Flush() override;

  // Tells the user that the trace is on and names the file it goes to.
  void ShowTraceNotice();

  HANDLE fileHandle;
  char* fileName;
  HINSTANCE moduleInstance;
  HostHeap hostHeap;

 private:
  // Whether what waits in the file's buffer must be written before an
  // output of `length` bytes. Under the write lock.
  bool BufferGoesFirst(size_t length) const;

  // The name used for the notice and the open: the writer's own copy, or the
  // local buffer when the host had no block for the copy.
  const char* nameInUse_;
  // The file's record among the process's writers, null while no file is open;
  // its write count after this writer's last whole write; and whether this
  // writer holds the file's write lock for an output under way.
  SharedTraceFile* sharedFile_;
  uint32_t writesSeen_;
  bool holdsLock_;
  // The buffer asked for, and whether the writer writes into the file's.
  uint32_t bufferBytes_;
  bool buffers_;
};

// Room of the trace file name, terminator included.
enum : unsigned { kTraceFileNameRoom = 260 };

// Creates the writer for a new trace context, with a buffer of
// `bufferKiB` KiB (0: none), stores it (or a null pointer) in `writerSlot`
// and opens it. Returns what Open returns, or 0 without memory.
int CreateTraceWriter(HINSTANCE moduleInstance, RequestBlock* requestBlock, uint32_t bufferKiB,
                      TraceWriter** writerSlot);

// Builds the default trace file name: the Windows directory, a backslash
// unless it ends in one, and "qxtrace.log". Returns 0, with an empty name,
// when the whole name does not fit in `size` bytes.
int BuildDefaultTraceFileName(char* buffer, size_t size);
