// qxpieces.exe: the module's own code, timed piece by piece in process.
// Links the module's sources the way the unit tests do, makes a trace
// context on the benchmark's request block with a writer that only counts,
// and times each formatter and the dispatcher on their own: what a request
// costs the module before any lock or system write. Prints one line per
// piece and a final "pieces {...}" line.

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_session.h"
#include "core/timing.h"
#include "core/trace_context.h"
#include "output/line_builder.h"
#include "output/trace_writer.h"
#include "statistics.h"

namespace {

// Takes every text and keeps only its length, so that nothing but the
// module's own work is timed.
class CountingWriter : public TraceWriter {
 public:
  int Open(int) override { return 1; }
  int Write(const char* text) override {
    if (text == 0) return 0;
    ++writes;
    bytes += strlen(text);
    return 1;
  }
  int Close() override { return 1; }
  unsigned long long writes = 0;
  unsigned long long bytes = 0;
};

volatile unsigned sink = 0;

template <typename Step>
double NanosecondsPerCall(Step step, int calls) {
  std::vector<double> samples;
  for (int round = 0; round < 9; ++round) {
    double begin = NowMicroseconds();
    for (int i = 0; i < calls; ++i) step(i);
    samples.push_back((NowMicroseconds() - begin) * 1000.0 / calls);
  }
  return SpreadOf(samples).median;
}

struct Piece {
  std::string key;
  std::string name;
  double nanoseconds;
  double writes;  // texts handed to the writer per call
  double bytes;
};

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

int main() {
  HMODULE driver = LoadLibraryA("QXBEN90.dll");
  DriverDispatcher driverEntry = driver != 0 ? reinterpret_cast<DriverDispatcher>(
      reinterpret_cast<void*>(GetProcAddress(driver, "DriverDispatcher"))) : 0;
  if (driverEntry == 0) {
    fprintf(stderr, "qxpieces: no bench driver\n");
    return 1;
  }
  BenchSession session;
  unsigned char* block = session.Block();
  // The default settings: LEVEL 3, bindings shown, timing on.
  TraceContext context(GetModuleHandleA(0), block);
  context.level = 3;
  context.showBindings = 1;
  context.timing = 1;
  context.showDbiNames = 0;
  CountingWriter writer;
  context.writer = &writer;
  context.driverModule = driver;
  context.driverDispatcher = driverEntry;

  std::vector<Piece> pieces;
  auto time = [&](const char* key, const char* name, int32_t command, int calls, auto step) {
    session.Prepare(command, 0);
    unsigned long long writesBefore = writer.writes, bytesBefore = writer.bytes;
    double ns = NanosecondsPerCall([&](int i) {
      if (command == DBI_FETCHNEXT) session.Prepare(command, i);
      step(i);
    }, calls);
    double made = 9.0 * calls;
    pieces.push_back({key, name, ns, (writer.writes - writesBefore) / made,
                      (writer.bytes - bytesBefore) / made});
  };

  time("dispatch.fetch", "Dispatch of FETCH NEXT (title, clock, driver, suffix, row)", DBI_FETCHNEXT,
       20000, [&](int) { context.Dispatch(); });
  time("row", "TraceFetchedRow alone (a row of 10 values)", DBI_FETCHNEXT, 20000,
       [&](int) { context.TraceFetchedRow(); });
  time("dispatch.describe", "Dispatch of DESCRIBE (title, clock, driver, suffix, 10 column lines)",
       DBI_DESCRIBE, 5000, [&](int) { context.Dispatch(); });
  time("columns", "TraceColumnDescriptions alone (10 column lines)", DBI_DESCRIBE, 5000,
       [&](int) { context.TraceColumnDescriptions(); });
  time("dispatch.prepare", "Dispatch of PREPARE (title, statement, clock, driver, suffix)",
       DBI_PREPARE, 20000, [&](int) { context.Dispatch(); });
  time("statement", "TraceStatement alone", DBI_PREPARE, 20000,
       [&](int) { context.TraceStatement(); });
  time("dispatch.rows", "Dispatch of GET AFFECTED ROWS (title, clock, driver, suffix, count line)",
       DBI_GET_AFFECTED_ROWS, 20000, [&](int) { context.Dispatch(); });
  time("dispatch.commit", "Dispatch of COMMIT (title, clock, driver, suffix)", 1, 20000,
       [&](int) { context.Dispatch(); });
  time("driver", "the bench driver called directly", 1, 20000,
       [&](int) { driverEntry(block); });
  time("title", "a title line: LineBuilder with prefix, title and colon, one write", 1, 50000,
       [&](int) {
         LineBuilder line(&context);
         line.OpenRequestLine();
         line.Append("COMMIT");
         line.Append(":");
         line.Flush();
       });
  time("append", "20 LineBuilder::Append of an 8-byte text, then the line's write", 1, 20000,
       [&](int) {
         LineBuilder line(&context);
         for (int k = 0; k < 20; ++k) line.Append("ORDER_ID");
         line.Flush();
       });
  time("prefix", "FormatLinePrefix", 1, 50000, [&](int) {
    char prefix[16];
    sink += FormatLinePrefix(prefix, block);
  });
  time("timing", "StartTiming + FormatTimingSuffix (two counter readings, one format)", 1, 50000,
       [&](int) {
         char suffix[80];
         TimingStart start = StartTiming(context);
         sink += FormatTimingSuffix(context, start, suffix, sizeof suffix);
       });
  context.writer = 0;  // the writer is not the host's to free

  std::string json = "[";
  for (const Piece& piece : pieces) {
    printf("module-piece %s: %s: %.1f ns, %.2f writes, %.1f bytes per call\n", piece.key.c_str(),
           piece.name.c_str(), piece.nanoseconds, piece.writes, piece.bytes);
    if (json.size() > 1) json += ",";
    char numbers[160];
    snprintf(numbers, sizeof numbers, ",\"ns\":%.6g,\"writes\":%.6g,\"bytes\":%.6g}", piece.nanoseconds,
             piece.writes, piece.bytes);
    json += "{\"key\":" + Quoted(piece.key) + ",\"name\":" + Quoted(piece.name) + numbers;
  }
  printf("pieces %s]\n", json.c_str());
  return 0;
}
