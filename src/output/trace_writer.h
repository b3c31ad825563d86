#pragma once
// The sink of the trace text. Writers live in memory of the host allocator;
// deleting one through this interface runs the actual class's destructor and
// gives the memory back to the host.

#include <stddef.h>

class TraceWriter {
 public:
  virtual ~TraceWriter() {}

  // Opens the trace, telling the user first when `showNotice` is set.
  // Returns 1 when the trace is open, 0 when it could not be opened.
  virtual int Open(bool showNotice) = 0;

  // Writes a NUL-terminated text, terminator excluded, as one output of its
  // own. Returns non-zero when the system accepted it, 0 when nothing is
  // open, the text pointer is 0 or the system refused the write.
  virtual int Write(const char* text) = 0;

  // Closes the trace. Returns 1 when nothing was open, else the close's result.
  virtual int Close() = 0;

  // One output: from BeginOutput to EndOutput no other writer of the
  // process writes to the trace, so its pieces follow each other in it.
  // Nothing but the output's own bytes may be read in between: the lock
  // that keeps the others out must never be left held by a fault.
  // BeginOutput returns true when the trace's last line may not be this
  // writer's: another writer of the process wrote to the same trace since
  // this writer's last write, or a write to it was refused or cut short.
  // `length` is the most the output's pieces will hold, so that a buffer
  // without room for them is written first.
  virtual bool BeginOutput(size_t length) = 0;
  // Writes `length` bytes as the output's next piece, all of them unless the
  // system refuses. Returns as Write.
  virtual int WritePiece(const char* bytes, size_t length) = 0;
  virtual void EndOutput() = 0;

  // The clock line (CR LF and its text) due before an output that begins
  // a request, asked between BeginOutput and the output's first piece, so
  // that it goes in the same write: written into `out` (room `size`), and
  // its length returned; 0 when none is due. One is due when the
  // connection starts (`connectionStarts`), and otherwise when a second or
  // more has passed since the trace's last clock line, whoever wrote it.
  // The answer counts as that clock line: the caller must write it.
  virtual size_t ClockLine(char* out, size_t size, bool connectionStarts) {
    (void)out;
    (void)size;
    (void)connectionStarts;
    return 0;
  }

  // Writes what waits in a buffer, if anything: the connection disconnects.
  virtual void Flush() {}

  // `new` gives a null pointer when the host allocator has no memory; no
  // constructor runs then.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;
};
