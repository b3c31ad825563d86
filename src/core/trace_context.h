#pragma once
// The trace context: the per-connection object that hangs on the request
// block's context slot from the first request of a connection until the real
// driver has handled DBI_SHUTDOWN_INTERFACE. It holds the connection's trace
// settings, its binding to the real driver, its trace writer and the output
// under way, and hands each request to the formatters of the command table.
//
// A context belongs to one connection and is used on the host's calling
// thread only; it takes no locks of its own.

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "core/request_heading.h"
#include "formatters/trace_settings.h"
#include "host/host_runtime.h"
#include "host/request_block.h"
#include "host/request_view.h"
#include "output/line_builder.h"

class TraceWriter;

// Reads LEVEL, ShowBindings, TIMING, ShowDBINames, BUFFER and CLOCK, in
// this order, from section QXTRACE of WIN.INI; a key that is absent gives
// its default (3, 1, 1, 0, 0, 0). BUFFER is taken as 0 when negative and
// as 16384 when larger; CLOCK as 1 when not 0.
TraceSettings ReadTraceSettings();

class TraceContext {
 public:
  // A context for the request block, with the settings of WIN.INI.
  TraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock);
  // A context with the given settings. The counter frequency is asked for
  // only when TIMING is on.
  TraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock, const TraceSettings& settings);

  // Clears the request block's context slot and deletes the writer. Neither
  // frees the context's own memory nor releases the driver.
  ~TraceContext();

  TraceContext(const TraceContext&) = delete;
  TraceContext& operator=(const TraceContext&) = delete;

  // Contexts live in memory of the host allocator. `new` gives a null
  // pointer when the host has none, and then no constructor runs.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;

  // Creates the writer, writes the banner and binds the real driver. Returns
  // 1 when a driver module is bound, 0 after reporting that none could be.
  int Initialise();

  // Traces the request that stands in the request block, forwards it to the
  // real driver and traces the outcome. Destroys the context (`this`) after
  // the driver has handled DBI_SHUTDOWN_INTERFACE. Returns 0.
  int Dispatch();

  // Writes one NUL-terminated text through the writer, as an output of its
  // own; nothing without a writer or for a null text pointer. Returns 0.
  int Write(const char* text);

  // The writer from now on (a null pointer: nothing is written). The
  // context deletes the writer it holds when it ends. Initialise makes it;
  // a program that times the dispatcher on a writer of its own lends that
  // instead, and takes it back with a null pointer before the end.
  void UseWriter(TraceWriter* writer);

  // The real driver from now on: its module, and its dispatcher, which may
  // be a null pointer (requests are then traced but not forwarded).
  void UseDriver(HMODULE driverModule, DriverDispatcher driverDispatcher) {
    driverModule_ = driverModule;
    driverDispatcher_ = driverDispatcher;
  }

 private:
  void WriteBanner();
  // Returns the real DBMS name of the request, upper-cased in place, or a
  // null pointer when it has none or it names the trace. The DBMS name is
  // the dialog-connect record's for a DBI_DIALOG_CONNECT that has one,
  // otherwise the block's. `named` gets what a refusal names: the real DBMS
  // name where there is one, otherwise the DBMS name; `namedRoom` the bytes
  // of it that may be read.
  char* BindableDbmsName(const char** named, size_t* namedRoom);
  // Asks the host for the module name of the real DBMS's driver, into a
  // buffer of 300 bytes. Returns 0 when it gives none.
  int DriverModuleName(const char* realDbmsName, char* moduleName);
  // Returns 1 when the driver is bound, 0 when none could be.
  int BindDriver(const char* realDbmsName);
  // A connect after the first request: returns 1 when its DBMS name leads
  // to the bound driver; otherwise fails the request and returns 0.
  int ConnectKeepsTheDriver();
  // Fails the request: return code 999, DBMS return code -1 and the module's
  // string `resource` as the error text, with the `name` (of which
  // `nameRoom` bytes may be read) and `boundName` in its place holders.
  void FailRequest(unsigned resource, const char* name, size_t nameRoom,
                   const char* boundName = nullptr);
  // Fails the request as FailRequest does and writes the message on a line
  // of its own. Returns 0.
  int ReportUnsupportedDbms(const char* name, size_t nameRoom);

  TraceSettings settings_;
  // Counts per second of the performance counter; 0 when TIMING is off or
  // the system has no counter, and the tick count times the requests.
  int64_t counterFrequency_;
  HMODULE driverModule_;
  DriverDispatcher driverDispatcher_;
  HINSTANCE moduleInstance_;
  RequestBlock* requestBlock_;
  TraceWriter* writer_;
  // The real DBMS name that bound the driver, upper-cased; empty when the
  // driver was lent. A later connect must lead to the same driver.
  char boundDbmsName_[kDbmsNameRoom];
  // The request that made the context, whose DBMS name the binding has
  // just taken, is still to come.
  bool firstRequestPending_;

  // What the formatters see of the request block.
  RequestView request_;
  // The request under way, for a line reopened in its name.
  RequestHeading heading_;
  // What the formatters and the dispatcher build for the request.
  LineBuilder output_;
};

// Creates a trace context for `requestBlock`, hangs it on `contextSlot` and
// initialises it. The slot holds the ready context afterwards, or 0 when no
// memory could be had or the initialisation failed.
void CreateTraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock, void* contextSlot);
