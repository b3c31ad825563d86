// The model, ranked and in UTF-8: what every report shows, in the order it
// shows it. Each list is sorted with a full tie-break, so a report is the
// same bytes for the same input on every system. Durations stay whole
// microseconds; each report writes them as milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/code_page.h"
#include "model/model.h"
#include "report/findings_view.h"

namespace qxtrace {

struct SummaryView {
  InputCounters input;
  std::uint64_t requests = 0;
  std::uint64_t connections = 0;
  std::uint64_t errors = 0;
  std::uint64_t totalMicros = 0;
};

struct StatementView {
  std::string fingerprint;
  std::string
      identity;  // equal for two statements exactly when their fingerprints' bytes are (IdentityOf)
  std::string example;
  std::string exampleFile;  // empty for a single input
  std::uint64_t exampleLine = 0;
  StatementFigures figures;               // as the model added them up
  std::uint64_t meanMicros = 0;           // over runs
  std::uint64_t meanExecutionMicros = 0;  // over executions
  std::uint64_t p50Micros = 0;
  std::uint64_t p95Micros = 0;
  std::uint64_t p99Micros = 0;
};

struct CommandView {
  std::string title;
  std::uint64_t count = 0;
  std::uint64_t totalMicros = 0;
  std::uint64_t maxMicros = 0;
};

struct ErrorView {
  std::int64_t code = 0;
  bool hasDbmsCode = false;
  std::int64_t dbmsCode = 0;
  std::string text;
  std::uint64_t count = 0;
  std::uint32_t lastFile = 0;  // where the newest stands
  std::uint64_t lastLine = 0;
  std::string lastFileName;  // empty for a single input
};

struct ConnectionView {
  std::uint32_t id = 0;  // the model's
  std::string address;   // as the trace writes it
  std::string dbms;
  std::string file;  // empty for a single input
  std::uint64_t line = 0;
  std::uint64_t requests = 0;
  std::uint64_t totalMicros = 0;
};

struct SlowRequestView {
  std::string file;  // empty for a single input
  std::uint64_t line = 0;
  std::string address;
  std::string title;
  std::uint64_t micros = 0;
  bool hasStatement = false;
  std::string statement;  // its fingerprint
};

struct LatencyView {
  std::uint64_t upperMicros = 0;
  std::uint64_t count = 0;
};

struct ReportView {
  SummaryView summary;
  std::vector<FindingView> findings;      // the top N
  std::size_t findingCount = 0;           // all of them
  std::vector<StatementView> statements;  // the top N
  std::size_t statementCount = 0;         // all of them
  std::vector<CommandView> commands;
  std::vector<ErrorView> errors;
  std::vector<ConnectionView> connections;  // the top N
  std::size_t connectionCount = 0;
  std::vector<SlowRequestView> slowest;
  std::vector<LatencyView> histogram;  // from the first bucket used to the last
  std::uint64_t timedRequests = 0;     // in the histogram
  std::uint64_t largestBucket = 0;     // the count of its fullest bucket
};

// Whether the statements count the runs still open, as they stand: a live
// view of a trace being written shows them (a batch that prepares once and
// executes for minutes is one open run); a report ends every run first.
enum class OpenRuns { kLeftOut, kCounted };

// Ranks the model. `files` names the inputs, `top` is how many findings,
// statements, connections and slowest requests to keep; texts are converted from the
// trace's code page by `decoder`.
ReportView BuildReportView(const Model& model, const std::vector<std::string>& files,
                           std::size_t top, TextDecoder& decoder,
                           OpenRuns openRuns = OpenRuns::kLeftOut);

// Returns a kept text in UTF-8; one that was cut ends in a note of its
// length: "SELECT A, B… (1048576 bytes in all)".
std::string ShownText(TextDecoder& decoder, const KeptText& kept);

// Returns the microseconds as milliseconds with three decimals: "12.345".
std::string FormatMillis(std::uint64_t micros);

}  // namespace qxtrace
