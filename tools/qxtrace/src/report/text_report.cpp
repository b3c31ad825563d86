#include "report/text_report.h"

#include <fmt/format.h>

#include "report/figures.h"
#include "report/safe_text.h"
#include "report/text_table.h"

namespace qxtrace {

namespace {

// A text of several lines, each indented: CR LF and LF end a line, a TAB
// stays, and the rest is made safe (safe_text.h).
std::string Block(const std::string& text, int indent) {
  const std::string margin(static_cast<std::size_t>(indent), ' ');
  std::string block = margin;
  for (const char c : SafeText(text, LineBreaks::kKeep)) {
    block += c;
    if (c == '\n') block += margin;
  }
  block += '\n';
  // No blanks at the ends of lines.
  std::string trimmed;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find('\n', start);
    std::size_t last = end;
    while (last > start && block[last - 1] == ' ') --last;
    trimmed.append(block, start, last - start);
    trimmed += '\n';
    start = end + 1;
  }
  return trimmed;
}

std::string Where(const std::string& file, std::uint64_t line) {
  return file.empty() ? fmt::format("{}", line) : fmt::format("{}:{}", SafeText(file), line);
}

std::string Of(std::size_t shown, std::size_t all) {
  return shown == all ? fmt::format("{}", all) : fmt::format("top {} of {}", shown, all);
}

void Heading(std::string& out, const std::string& title) {
  out += '\n';
  out += title;
  out += '\n';
}

void RenderSummary(const SummaryView& s, std::string& out) {
  out += "Summary\n";
  TextTable table;
  table.AddColumn("", TextTable::kLeft);
  table.AddColumn("", TextTable::kRight);
  table.AddRow({"Files", fmt::format("{}", s.input.files)});
  table.AddRow({"Lines", fmt::format("{}", s.input.lines)});
  table.AddRow({"Requests", fmt::format("{}", s.requests)});
  table.AddRow({"Connections", fmt::format("{}", s.connections)});
  table.AddRow({"Errors", fmt::format("{}", s.errors)});
  table.AddRow({"Driver time (ms)", FormatMillis(s.totalMicros)});
  table.AddRow({"Unparsed lines", fmt::format("{}", s.input.unparsedLines)});
  table.AddRow({"Unattributed timings", fmt::format("{}", s.input.unattributedTimings)});
  table.AddRow({"Unattributed time (ms)", FormatMillis(s.input.unattributedMicros)});
  table.AddRow({"Invalid bytes", fmt::format("{}", s.input.invalidBytes)});
  std::string lines;
  table.Render(lines, 2);
  // The table's heading line is empty: leave it out.
  out += lines.substr(lines.find('\n') + 1);
}

void RenderStatements(const ReportView& view, std::string& out) {
  Heading(out, fmt::format("Profile: statements by response time ({}; times in ms)",
                           Of(view.statements.size(), view.statementCount)));
  if (view.statements.empty()) {
    out += "  none\n";
    return;
  }
  TextTable table;
  table.AddColumn("Rank", TextTable::kRight);
  table.AddColumn("Response time", TextTable::kRight);
  table.AddColumn("%", TextTable::kRight);
  table.AddColumn("Runs", TextTable::kRight);
  table.AddColumn("Execs", TextTable::kRight);
  table.AddColumn("R/Run", TextTable::kRight);
  table.AddColumn("R/Exec", TextTable::kRight);
  table.AddColumn("p50", TextTable::kRight);
  table.AddColumn("p95", TextTable::kRight);
  table.AddColumn("p99", TextTable::kRight);
  table.AddColumn("Max", TextTable::kRight);
  table.AddColumn("Rows", TextTable::kRight);
  table.AddColumn("Affected", TextTable::kRight);
  table.AddColumn("Errors", TextTable::kRight);
  for (std::size_t i = 0; i < view.statements.size(); ++i) {
    const StatementView& s = view.statements[i];
    table.AddRow({fmt::format("{}", i + 1), FormatMillis(s.figures.totalMicros), ShareOf(s.figures.totalMicros, view.summary.totalMicros),
                  fmt::format("{}", s.figures.count), fmt::format("{}", s.figures.executions), FormatMillis(s.meanMicros),
                  FormatMillis(s.meanExecutionMicros), FormatMillis(s.p50Micros),
                  FormatMillis(s.p95Micros), FormatMillis(s.p99Micros), FormatMillis(s.figures.maxMicros),
                  fmt::format("{}", s.figures.rows), fmt::format("{}", s.figures.affected), fmt::format("{}", s.figures.errors)});
  }
  table.Render(out, 2);
  for (std::size_t i = 0; i < view.statements.size(); ++i) {
    const StatementView& s = view.statements[i];
    out += fmt::format("\n  {}. ", i + 1);
    out += Block(s.fingerprint.empty() ? std::string("(empty text)") : s.fingerprint, 0);
    out += fmt::format("     Example, line {}, {} ms:\n", Where(s.exampleFile, s.exampleLine), FormatMillis(s.figures.maxMicros));
    out += Block(s.example, 7);
  }
}

void RenderCommands(const ReportView& view, std::string& out) {
  Heading(out, "Commands (times in ms)");
  if (view.commands.empty()) {
    out += "  none\n";
    return;
  }
  TextTable table;
  table.AddColumn("Title", TextTable::kLeft);
  table.AddColumn("Calls", TextTable::kRight);
  table.AddColumn("Response time", TextTable::kRight);
  table.AddColumn("%", TextTable::kRight);
  table.AddColumn("Max", TextTable::kRight);
  for (const CommandView& c : view.commands) {
    table.AddRow({c.title, fmt::format("{}", c.count), FormatMillis(c.totalMicros),
                  ShareOf(c.totalMicros, view.summary.totalMicros), FormatMillis(c.maxMicros)});
  }
  table.Render(out, 2);
}

void RenderErrors(const ReportView& view, std::string& out) {
  Heading(out, "Errors (return code 100, the end of the rows, is not one)");
  if (view.errors.empty()) {
    out += "  none\n";
    return;
  }
  TextTable table;
  table.AddColumn("Count", TextTable::kRight);
  table.AddColumn("Code", TextTable::kRight);
  table.AddColumn("DBMS code", TextTable::kRight);
  table.AddColumn("Text", TextTable::kLeft);
  for (const ErrorView& e : view.errors) {
    table.AddRow({fmt::format("{}", e.count), fmt::format("{}", e.code),
                  e.hasDbmsCode ? fmt::format("{}", e.dbmsCode) : std::string("-"),
                  e.text.empty() ? std::string("(empty text)") : e.text});
  }
  table.Render(out, 2);
}

void RenderConnections(const ReportView& view, std::string& out) {
  Heading(out, fmt::format("Connections by response time ({}; times in ms)",
                           Of(view.connections.size(), view.connectionCount)));
  if (view.connections.empty()) {
    out += "  none\n";
    return;
  }
  TextTable table;
  table.AddColumn("Address", TextTable::kLeft);
  table.AddColumn("DBMS", TextTable::kLeft);
  table.AddColumn("Requests", TextTable::kRight);
  table.AddColumn("Response time", TextTable::kRight);
  table.AddColumn("From line", TextTable::kRight);
  for (const ConnectionView& c : view.connections) {
    table.AddRow({c.address, c.dbms, fmt::format("{}", c.requests), FormatMillis(c.totalMicros),
                  Where(c.file, c.line)});
  }
  table.Render(out, 2);
}

void RenderSlowest(const ReportView& view, std::string& out) {
  Heading(out, fmt::format("Slowest individual requests ({}; times in ms)", view.slowest.size()));
  if (view.slowest.empty()) {
    out += "  none\n";
    return;
  }
  TextTable table;
  table.AddColumn("Rank", TextTable::kRight);
  table.AddColumn("Time", TextTable::kRight);
  table.AddColumn("Line", TextTable::kRight);
  table.AddColumn("Address", TextTable::kLeft);
  table.AddColumn("Title", TextTable::kLeft);
  table.AddColumn("Statement", TextTable::kLeft);
  for (std::size_t i = 0; i < view.slowest.size(); ++i) {
    const SlowRequestView& r = view.slowest[i];
    table.AddRow({fmt::format("{}", i + 1), FormatMillis(r.micros), Where(r.file, r.line), r.address, r.title,
                  r.hasStatement ? ShortenedText(r.statement, 60, "...") : std::string("-")});
  }
  table.Render(out, 2);
}

void RenderHistogram(const ReportView& view, std::string& out) {
  Heading(out, "Response time distribution (timed requests)");
  if (view.histogram.empty()) {
    out += "  none\n";
    return;
  }
  std::uint64_t largest = 0;
  for (const LatencyView& bucket : view.histogram) {
    if (bucket.count > largest) largest = bucket.count;
  }
  TextTable table;
  table.AddColumn("Up to ms", TextTable::kRight);
  table.AddColumn("Count", TextTable::kRight);
  table.AddColumn("", TextTable::kLeft);
  for (const LatencyView& bucket : view.histogram) {
    // A bar of 1 to 40 marks for a bucket that is not empty.
    const std::uint64_t marks = bucket.count == 0 ? 0 : (bucket.count * 40 + largest - 1) / largest;
    table.AddRow({FormatMillis(bucket.upperMicros), fmt::format("{}", bucket.count),
                  std::string(static_cast<std::size_t>(marks), '#')});
  }
  table.Render(out, 2);
}

}  // namespace

std::string RenderText(const ReportView& view) {
  std::string out;
  RenderSummary(view.summary, out);
  RenderStatements(view, out);
  RenderCommands(view, out);
  RenderErrors(view, out);
  RenderConnections(view, out);
  RenderSlowest(view, out);
  RenderHistogram(view, out);
  return out;
}

}  // namespace qxtrace
