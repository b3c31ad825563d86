#include "report/json_report.h"

#include <nlohmann/json.hpp>

#include "report/safe_text.h"

namespace qxtrace {

namespace {

using Json = nlohmann::ordered_json;

// Milliseconds as a JSON number: whole microseconds divided by 1000 print
// with three decimals at most.
double Millis(std::uint64_t micros) { return static_cast<double>(micros) / 1000.0; }

}  // namespace

std::string RenderJson(const ReportView& view) {
  Json report;
  const SummaryView& s = view.summary;
  report["summary"] = {{"files", s.input.files},
                       {"lines", s.input.lines},
                       {"requests", s.requests},
                       {"connections", s.connections},
                       {"errors", s.errors},
                       {"total_ms", Millis(s.totalMicros)},
                       {"unparsed_lines", s.input.unparsedLines},
                       {"unattributed_timings", s.input.unattributedTimings},
                       {"invalid_bytes", s.input.invalidBytes}};

  Json statements = Json::array();
  for (const StatementView& row : view.statements) {
    statements.push_back({{"fingerprint", row.fingerprint},
                          {"example", row.example},
                          {"count", row.figures.count},
                          {"total_ms", Millis(row.figures.totalMicros)},
                          {"mean_ms", Millis(row.meanMicros)},
                          {"p50_ms", Millis(row.p50Micros)},
                          {"p95_ms", Millis(row.p95Micros)},
                          {"p99_ms", Millis(row.p99Micros)},
                          {"max_ms", Millis(row.figures.maxMicros)},
                          {"rows", row.figures.rows},
                          {"affected", row.figures.affected},
                          {"errors", row.figures.errors},
                          {"executions", row.figures.executions}});
  }
  report["statements"] = std::move(statements);

  Json commands = Json::array();
  for (const CommandView& row : view.commands) {
    commands.push_back({{"title", row.title},
                        {"count", row.count},
                        {"total_ms", Millis(row.totalMicros)},
                        {"max_ms", Millis(row.maxMicros)}});
  }
  report["commands"] = std::move(commands);

  Json errors = Json::array();
  for (const ErrorView& row : view.errors) {
    errors.push_back({{"code", row.code},
                      {"dbms_code", row.hasDbmsCode ? Json(row.dbmsCode) : Json(nullptr)},
                      {"text", row.text},
                      {"count", row.count}});
  }
  report["errors"] = std::move(errors);

  Json connections = Json::array();
  for (const ConnectionView& row : view.connections) {
    connections.push_back({{"address", row.address},
                           {"dbms", row.dbms},
                           {"requests", row.requests},
                           {"total_ms", Millis(row.totalMicros)}});
  }
  report["connections"] = std::move(connections);

  Json slowest = Json::array();
  for (const SlowRequestView& row : view.slowest) {
    slowest.push_back({{"line", row.line},
                       {"address", row.address},
                       {"title", row.title},
                       {"ms", Millis(row.micros)},
                       {"statement", row.hasStatement ? Json(row.statement) : Json(nullptr)}});
  }
  report["slowest"] = std::move(slowest);

  Json histogram = Json::array();
  for (const LatencyView& row : view.histogram) {
    histogram.push_back({{"le_ms", Millis(row.upperMicros)}, {"count", row.count}});
  }
  report["histogram"] = std::move(histogram);

  // Texts are UTF-8 by now; a stray invalid sequence is replaced, never
  // thrown on.
  return EscapeUnsafeInJson(report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace qxtrace
