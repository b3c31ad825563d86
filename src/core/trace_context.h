#pragma once
// The trace context: the per-connection object that hangs on the request
// block's context slot from the first request of a connection until the real
// driver has handled DBI_SHUTDOWN_INTERFACE. It holds the connection's trace
// settings, its binding to the real driver and its trace writer, and every
// formatter is one of its operations.
//
// A context belongs to one connection and is used on the host's calling
// thread only; it takes no locks of its own.

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "core/request_block.h"
#include "host/host_runtime.h"
#include "output/line_builder.h"

class TraceWriter;

class TraceContext {
 public:
  // Sets every field: the settings come from section QXTRACE of WIN.INI, and
  // the counter frequency is asked for only when TIMING is on.
  TraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock);

  // Clears the request block's context slot and deletes the writer. Neither
  // frees the context's own memory nor releases the driver.
  ~TraceContext();

  // Contexts live in memory of the host allocator. `new` gives 0 when the
  // host has none, and then no constructor runs.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;

  // Creates the writer, writes the banner and binds the real driver. Returns
  // 1 when a driver module is bound, 0 after reporting that none could be.
  int Initialise();

  // Traces the request that stands in `requestBlock`, forwards it to the
  // real driver and traces the outcome. Destroys the context (`this`) after
  // the driver has handled DBI_SHUTDOWN_INTERFACE. Returns 0.
  int Dispatch();

  // Writes one NUL-terminated text through the writer, as an output of its
  // own; nothing without a writer or for a text pointer of 0. Returns 0.
  int Write(const char* text);

  // Writes the output built so far and ends it (see LineBuilder), as the
  // dispatcher does after the pre-call details and the label, and after the
  // outcome; for a caller that runs a formatter on its own.
  void FinishOutput() { output_.Finish(); }

  // The start of a line that the request's output reopens, because another
  // connection wrote to the file since this connection's last write: CR LF,
  // the prefix, the request's heading with its colon, and, after the driver
  // call, the label. Written into `out` (room `size`, at least
  // LineBuilder::kHeadroom); returns its length. No terminator.
  size_t ReopenedLineStart(char* out, size_t size) const;

  // Returns the operation title of `code`, or the empty text. Never 0.
  const char* OperationTitle(int32_t code) const;

  // Copies the name of the host type `typeCode` into `buffer` (room of at
  // least 11 bytes); "????" for a code without a name.
  void TypeName(char* buffer, int32_t typeCode) const;

  // Formatters of requests, each writing its lines before the request is
  // forwarded.
  void TraceConnect();
  void TraceDialogConnect();
  void TraceStatement();
  void TraceBindValues();
  void TraceTableInfo();
  void TraceColumnsInfo();
  void TraceColumnInfo();
  void TraceUniqueKey();
  void TraceCheckTable();
  void TraceReadBlob();
  void TraceWriteBlob();
  void TraceRemoteProcedure();
  void TraceProcedureParameters(const char* procedureName, void* parameterList);
  void TraceProcedureParameter(const void* parameter);
  void TraceProcPrepare();

  // Formatters of results, each writing after the driver has returned.
  void TraceColumnDescriptions();
  void TraceSelectBuffer();
  void TraceFetchedRow();
  void TraceFetchedBuffer();

  uint32_t level;
  uint32_t showBindings;
  uint32_t timing;
  uint32_t showDbiNames;
  HMODULE driverModule;
  DriverDispatcher driverDispatcher;
  HINSTANCE moduleInstance;
  RequestBlock* requestBlock;
  TraceWriter* writer;
  int64_t counterFrequency;

  // CR LF and the line prefix "(%x): " of `requestBlock`, with which every
  // request line opens; `length` receives its length, at most 14. The text
  // is kept in kOpenLineRoom bytes, so a step of 16 may read it whole.
  enum { kOpenLineRoom = 24 };
  const char* OpenLineText(size_t* length) const {
    *length = openLineLength_;
    return openLine_;
  }

 private:
  void WriteBanner();
  char* FindRealDbmsName();
  int BindDriver(const char* realDbmsName);
  int ReportUnsupportedDbms(const char* realDbmsName);
  void WritePreCallDetails(int32_t command, int* timed);
  void WritePostCallDetails(int32_t command);
  void WriteErrorLine();
  void WriteCountLine(const char* countWords, const char* sizeText, uint32_t extraRoom);
  // The title line with its colon, then the text at the first argument on a
  // line of its own: a statement or a procedure's text.
  void WriteTitleAndText();

  // Made once per connection: it opens several lines of every request.
  char openLine_[kOpenLineRoom];
  size_t openLineLength_;

  // The request under way, for a line reopened in its name: its command,
  // whether the driver has been called, and the heading of a connect
  // request, whose text is the request's own (empty for other requests).
  enum { kHeadingRoom = 160 };
  int32_t requestCommand_;
  int afterCall_;
  char connectHeading_[kHeadingRoom];

  // What the formatters and the dispatcher build for the request.
  LineBuilder output_;
};

// Creates a trace context for `requestBlock`, hangs it on `contextSlot` and
// initialises it. The slot holds the ready context afterwards, or 0 when no
// memory could be had or the initialisation failed.
void CreateTraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock, void* contextSlot);
