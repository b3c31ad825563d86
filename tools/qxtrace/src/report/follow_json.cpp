/*
 * Writes follow mode's JSON lines: one object for each interval, and one that wraps the whole
 * report. Both functions build a Json value first and leave the writing to OneLine, so that layout
 * and escaping are the same for both.
 */
#include <cmath>

#include "report/follow_columns.h"
#include "report/follow_view.h"
#include "report/json_members.h"
#include "report/json_report.h"
#include "report/report_columns.h"
#include "report/safe_text.h"

namespace qxtrace {

namespace {

// The statements a line names: the top few, as a dashboard shows them.
constexpr std::size_t kLineStatements = 5;

double Millis(std::uint64_t micros) { return static_cast<double>(micros) / 1000.0; }

// A rate, to three decimals.
double PerSecond(double value, double seconds) {
  // 10 requests in 3 s give 3.333. No elapsed time gives 0, as a division would give an infinity
  // or NaN, which JSON cannot hold.
  return seconds > 0 ? std::round(value / seconds * 1000.0) / 1000.0 : 0;
}

Json Figures(std::uint64_t requests, std::uint64_t micros, std::uint64_t errors, double seconds) {
  Json figures = Json::object();
  // Rounded for this member only; the rates below divide by the exact seconds.
  figures["seconds"] = std::round(seconds * 1000.0) / 1000.0;
  figures["requests"] = requests;
  figures["total_ms"] = Millis(micros);
  figures["errors"] = errors;
  figures["requests_per_s"] = PerSecond(static_cast<double>(requests), seconds);
  // 1500000 microseconds over 2 s are 1500 ms, so 750 ms per second.
  figures["ms_per_s"] = PerSecond(Millis(micros), seconds);
  figures["errors_per_s"] = PerSecond(static_cast<double>(errors), seconds);
  return figures;
}

std::string OneLine(const Json& json) {
  // An indent of -1 keeps the dump free of line breaks. With the replace handler, invalid UTF-8
  // becomes U+FFFD; the default handler would throw.
  return EscapeUnsafeInJson(json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace

std::string FollowJsonLine(const FollowFigures& figures, const ReportView& view) {
  Json line = Json::object();
  line["interval"] = figures.interval;
  line["file"] = figures.file;
  line["readings"] = figures.readings;
  line["restarted"] = figures.restarted;
  line["bytes"] = figures.bytes;
  line["last"] = Figures(figures.intervalRequests, figures.intervalMicros, figures.intervalErrors,
                         figures.intervalSeconds);
  line["running"] = Figures(figures.requests, figures.micros, figures.errors, figures.seconds);
  line["running"]["connections"] = view.summary.connections;
  line["running"]["statements"] = view.statementCount;
  Json statements = Json::array();
  for (std::size_t i = 0; i < view.statements.size() && i < kLineStatements; ++i) {
    Json statement = Json::object();
    statement["fingerprint"] = view.statements[i].fingerprint;
    // Ranks count from 1, hence i + 1.
    AddJsonMembers(FollowStatementMembers(), view, view.statements[i], i + 1, statement);
    statements.push_back(std::move(statement));
  }
  line["statements"] = std::move(statements);
  line["findings"] = JsonRows(view, view.findings, FindingColumns());
  return OneLine(line);
}

std::string FollowReportLine(const ReportView& view) {
  Json line = Json::object();
  // Parsed back so that the report nests as an object instead of a quoted string, and loses any
  // line breaks of its layout in the dump.
  line["report"] = Json::parse(RenderJson(view));
  return OneLine(line);
}

}  // namespace qxtrace
