#pragma once
// The module's own code, timed piece by piece in process: the benchmark
// links the module's sources the way the unit tests do, makes a trace
// context on a request block of its own with the default settings and a
// writer that only counts, and times the dispatcher, and each formatter
// alone on a line builder of its own: what a request costs the module
// before any lock or system write. One round at a time.

#include <windows.h>

#include <string>
#include <vector>

#include "bench_session.h"
#include "core/trace_context.h"
#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_builder.h"
#include "output/trace_writer.h"

struct ModulePiece {
  std::string key;
  std::string name;
  double nanoseconds;  // per call, median over the rounds
  double writes;       // texts handed to the writer per call
  double bytes;
};

class ModulePieces {
 public:
  // Binds the context to the driver `driverEntry` of module `driver`.
  ModulePieces(HMODULE driver, DriverDispatcher driverEntry);
  ~ModulePieces();
  ModulePieces(const ModulePieces&) = delete;
  ModulePieces& operator=(const ModulePieces&) = delete;

  void Round(bool keep);
  std::vector<ModulePiece> Results() const;

 private:
  // Takes every text and keeps only its length.
  class CountingWriter : public TraceWriter {
   public:
    int Open(bool) override { return 1; }
    int Write(const char* text) override;
    int Close() override { return 1; }
    bool BeginOutput(size_t) override { return false; }
    int WritePiece(const char* bytes, size_t length) override;
    void EndOutput() override {}
    unsigned long long writes = 0;
    unsigned long long bytes = 0;
  };

  template <typename Step>
  void Time(const char* key, const char* name, int32_t command, int calls, Step step,
            SessionKind kind = SessionKind::Reference);

  BenchSession session_;
  const TraceSettings settings_;
  TraceContext context_;
  // Lent to the context, and taken back before it ends.
  CountingWriter writer_;
  // What a formatter timed alone sees and writes to: the same block and
  // settings as the context's, and a line builder of its own.
  RequestView request_;
  LineBuilder line_;
  int64_t counterFrequency_;
  DriverDispatcher driverEntry_;
  bool keep_;
  std::vector<ModulePiece> results_;
  std::vector<std::vector<double>> samples_;
};
