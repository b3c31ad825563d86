/*
 * Times pieces of the module by running each as a step in a loop between two clock readings. Round
 * goes through a fixed list of steps and hands each to Time, which readies the session's request
 * block first. Whole dispatches write through the context and single formatters through line_, but
 * both end in the same counting writer, so Time gets writes and bytes per call from its totals
 * before and after the loop. Timings gather in samples_, and Results reduces them to medians.
 */
#include "module_pieces.h"

#include <string.h>

#include "core/timing.h"
#include "formatters/column_descriptions.h"
#include "formatters/fetched_values.h"
#include "formatters/statement.h"
#include "text/text_length.h"
#include "statistics.h"
#include "vocabulary/dbi_commands.h"

namespace {

// Being volatile, it makes the compiler keep the calls whose results are added to it and otherwise
// go unused.
volatile unsigned sink = 0;

}  // namespace

// A null text returns 0 and leaves both totals alone.
int ModulePieces::CountingWriter::Write(const char* text) {
  if (text == nullptr) return 0;
  ++writes;
  bytes += TextLength(text);  // measured the way the file writer does
  return 1;
}

int ModulePieces::CountingWriter::WritePiece(const char*, size_t length) {
  ++writes;
  bytes += length;
  return 1;
}

namespace {

// LEVEL 3, ShowBindings 1, TIMING 1, ShowDBINames 0: the defaults.
const TraceSettings kDefaultSettings = {ReadLevelFlags(3), 1, 1, 0, 0, 0};

int64_t CounterFrequency() {
  LARGE_INTEGER frequency;
  return QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
}

}  // namespace

// Members are built in the order the class declares them: session_ and settings_ come before
// context_, which takes both, while writer_ comes after it and so is lent only in the body.
ModulePieces::ModulePieces(HMODULE driver, DriverDispatcher driverEntry)
    : settings_(kDefaultSettings),
      context_(GetModuleHandleA(nullptr), session_.Block(), settings_),
      request_(session_.Block()),
      line_(&writer_, nullptr, session_.Block()),
      counterFrequency_(CounterFrequency()),
      driverEntry_(driverEntry),
      keep_(false) {
  context_.UseWriter(&writer_);
  context_.UseDriver(driver, driverEntry);
}

ModulePieces::~ModulePieces() {
  // Members end in reverse order, so writer_ is destroyed before context_, which must not hold it
  // by then.
  context_.UseWriter(nullptr);  // not the host's to free
}

template <typename Step>
void ModulePieces::Time(const char* key, const char* name, int32_t command, int calls, Step step,
                        SessionKind kind) {
  // Commands other than a fetch are prepared just this once, before the clock starts.
  session_.Prepare(command, 0, kind);
  unsigned long long writesBefore = writer_.writes, bytesBefore = writer_.bytes;
  double begin = NowMicroseconds();
  for (int i = 0; i < calls; ++i) {
    // Showing the next row falls inside the timed loop, so its cost is part of every fetch figure,
    // dispatched or alone.
    if (command == DBI_FETCHNEXT) session_.Prepare(command, i, kind);
    step(i);
  }
  // Microseconds for the loop become nanoseconds per call: 4000 calls in 2000 microseconds give
  // 2000 * 1000 / 4000 = 500.
  double ns = (NowMicroseconds() - begin) * 1000.0 / calls;
  size_t index = 0;
  while (index < results_.size() && results_[index].key != key) ++index;
  if (index == results_.size()) {
    // A new key adds to results_ and samples_ together, so one index serves both.
    results_.push_back({key, name, 0, 0, 0});
    samples_.emplace_back();
  }
  // Writes and bytes are overwritten each round, kept or not, so the last round's figures stand.
  results_[index].writes = static_cast<double>(writer_.writes - writesBefore) / calls;
  results_[index].bytes = static_cast<double>(writer_.bytes - bytesBefore) / calls;
  if (keep_) samples_[index].push_back(ns);
}

void ModulePieces::Round(bool keep) {
  keep_ = keep;
  TraceContext& context = context_;
  const RequestView& request = request_;
  const TraceSettings& settings = settings_;
  LineBuilder& line = line_;
  unsigned char* block = session_.Block();
  Time("dispatch.fetch", "Dispatch of FETCH NEXT (title, clock, driver, suffix, row)",
       DBI_FETCHNEXT, 4000, [&](int) { context.Dispatch(); });
  // A formatter run alone leaves its line open, so the step finishes it before the next call
  // starts another.
  Time("row", "TraceFetchedRow alone (a row of 10 values)", DBI_FETCHNEXT, 4000, [&](int) {
    TraceFetchedRow(request, settings, line);
    line.Finish();
  });
  Time(
      "dispatch.fetch.datetimes",
      "Dispatch of FETCH NEXT on the date-time session (title, clock, driver, suffix, row)",
      DBI_FETCHNEXT, 4000, [&](int) { context.Dispatch(); }, SessionKind::DateTimes);
  Time(
      "row.datetimes", "TraceFetchedRow alone on the date-time session (10 values, 3 date-times)",
      DBI_FETCHNEXT, 4000,
      [&](int) {
        TraceFetchedRow(request, settings, line);
        line.Finish();
      },
      SessionKind::DateTimes);
  Time("dispatch.describe", "Dispatch of DESCRIBE (title, clock, driver, suffix, 10 column lines)",
       DBI_DESCRIBE, 1000, [&](int) { context.Dispatch(); });
  Time("columns", "TraceColumnDescriptions alone (10 column lines)", DBI_DESCRIBE, 1000, [&](int) {
    TraceColumnDescriptions(request, settings, line);
    line.Finish();
  });
  Time("dispatch.prepare", "Dispatch of PREPARE (title, statement, clock, driver, suffix)",
       DBI_PREPARE, 4000, [&](int) { context.Dispatch(); });
  Time("statement", "TraceStatement alone", DBI_PREPARE, 4000, [&](int) {
    TraceStatement(request, settings, line);
    line.Finish();
  });
  Time("dispatch.rows", "Dispatch of GET AFFECTED ROWS (title, clock, driver, suffix, count line)",
       DBI_GET_AFFECTED_ROWS, 4000, [&](int) { context.Dispatch(); });
  Time("dispatch.commit", "Dispatch of COMMIT (title, clock, driver, suffix)", 1, 4000,
       [&](int) { context.Dispatch(); });
  Time("driver", "the bench driver called directly", 1, 10000, [&](int) { driverEntry_(block); });
  Time("title", "a title line: LineBuilder with prefix, title and colon, one write", 1, 10000,
       [&](int) {
         line.OpenRequestLine();
         line.Append("COMMIT");
         line.Append(":");
         line.Finish();
       });
  Time("append", "20 LineBuilder::Append of an 8-byte text, then the line's write", 1, 4000,
       [&](int) {
         for (int k = 0; k < 20; ++k) line.Append("ORDER_ID");
         line.Finish();
       });
  Time("strlen", "TextLength of a 217-byte row", 1, 10000, [&](int) {
    static char row[218] = {0};
    // Filled on the first call only; the 218th byte stays zero and ends the text.
    if (row[0] == 0) memset(row, 'a', 217);
    sink += TextLength(row);
  });
  Time("prefix", "FormatLinePrefix", 1, 10000, [&](int) {
    char prefix[16];
    sink += FormatLinePrefix(prefix, block);
  });
  Time("timing", "StartTiming + FormatTimingSuffix (two counter readings, one format)", 1, 10000,
       [&](int) {
         char suffix[80];
         TimingStart start = StartTiming(counterFrequency_);
         sink += FormatTimingSuffix(counterFrequency_, start, suffix, sizeof suffix);
       });
}

// Works on a copy, so the stored nanoseconds stay 0 and further rounds can follow.
std::vector<ModulePiece> ModulePieces::Results() const {
  std::vector<ModulePiece> results = results_;
  for (size_t i = 0; i < results.size(); ++i) results[i].nanoseconds = SpreadOf(samples_[i]).median;
  return results;
}
