#include "report/diff_text_report.h"

#include <fmt/format.h>

#include "report/figures.h"
#include "report/safe_text.h"
#include "report/text_table.h"

namespace qxtrace {

namespace {

std::string Signed(std::int64_t value) { return value > 0 ? fmt::format("+{}", value) : fmt::format("{}", value); }

std::string Figure(std::int64_t value, bool duration) {
  return duration ? FormatMillis(static_cast<std::uint64_t>(value)) : fmt::format("{}", value);
}

std::string Change(std::int64_t change, bool duration) {
  return duration ? FormatSignedMillis(change) : Signed(change);
}

std::string Statement(const StatementView& s) { return s.fingerprint.empty() ? "(empty text)" : s.fingerprint; }

void Heading(std::string& out, const std::string& title) {
  out += '\n';
  out += title;
  out += '\n';
}

void RenderSummary(const DiffView& view, std::string& out) {
  const DiffSideView& a = view.beforeSide;
  const DiffSideView& b = view.afterSide;
  out += fmt::format("Before  {}\nAfter   {}\n", SafeText(a.input), SafeText(b.input));
  Heading(out, "Summary");
  TextTable table;
  table.AddColumn("", TextTable::kLeft);
  for (const char* heading : {"Before", "After", "Change", "%"}) table.AddColumn(heading, TextTable::kRight);
  const auto row = [&](const char* name, std::uint64_t before, std::uint64_t after, bool duration) {
    const std::int64_t x = SignedFigure(before);
    const std::int64_t y = SignedFigure(after);
    table.AddRow({name, Figure(x, duration), Figure(y, duration), Change(y - x, duration), ChangeShare(x, y - x)});
  };
  row("Lines", a.lines, b.lines, false);
  row("Requests", a.requests, b.requests, false);
  row("Connections", a.connections, b.connections, false);
  row("Errors", a.errors, b.errors, false);
  row("Driver time (ms)", a.totalMicros, b.totalMicros, true);
  row("Statements", a.statements, b.statements, false);
  table.Render(out, 2);
  out += fmt::format("  Statements in both: {}; only before: {}; only after: {}\n", view.matched, view.vanishedCount,
                     view.addedCount);
}

void RenderRanking(const DiffRanking& ranking, std::string& out) {
  const bool duration = IsDuration(ranking.measure);
  const char* what = ranking.measure == DiffMeasure::kTotal  ? "total time"
                     : ranking.measure == DiffMeasure::kMean ? "mean time per call"
                     : ranking.measure == DiffMeasure::kCount ? "calls"
                                                              : "rows";
  const std::string shown = ranking.changes.size() == ranking.changed
                                ? fmt::format("{}", ranking.changed)
                                : fmt::format("top {} of {}", ranking.changes.size(), ranking.changed);
  Heading(out, fmt::format("Change in {} (statements in both: {} changed{})", what, shown, duration ? "; times in ms" : ""));
  if (ranking.changes.empty()) {
    out += "  none\n";
    return;
  }
  TextTable table;
  for (const char* heading : {"Rank", "Before", "After", "Change", "%"}) table.AddColumn(heading, TextTable::kRight);
  table.AddColumn("Statement", TextTable::kLeft);
  for (std::size_t i = 0; i < ranking.changes.size(); ++i) {
    const StatementChange& c = ranking.changes[i];
    table.AddRow({fmt::format("{}", i + 1), Figure(c.beforeValue, duration), Figure(c.afterValue, duration),
                  Change(c.change, duration), ChangeShare(c.beforeValue, c.change), Statement(*c.after)});
  }
  table.Render(out, 2);
}

void RenderOnly(const char* title, const std::vector<const StatementView*>& statements, std::size_t count,
                std::string& out) {
  const std::string shown =
      statements.size() == count ? fmt::format("{}", count) : fmt::format("top {} of {}", statements.size(), count);
  Heading(out, fmt::format("{} ({}; times in ms)", title, shown));
  if (statements.empty()) {
    out += "  none\n";
    return;
  }
  TextTable table;
  for (const char* heading : {"Rank", "Response time", "Calls", "R/Call", "Rows"}) table.AddColumn(heading, TextTable::kRight);
  table.AddColumn("Statement", TextTable::kLeft);
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const StatementView& s = *statements[i];
    table.AddRow({fmt::format("{}", i + 1), FormatMillis(s.figures.totalMicros), fmt::format("{}", s.figures.count),
                  FormatMillis(s.meanMicros), fmt::format("{}", s.figures.rows), Statement(s)});
  }
  table.Render(out, 2);
}

}  // namespace

std::string RenderDiffText(const DiffView& view) {
  std::string out;
  RenderSummary(view, out);
  for (const DiffRanking& ranking : view.rankings) RenderRanking(ranking, out);
  RenderOnly("New statements, only after", view.added, view.addedCount, out);
  RenderOnly("Vanished statements, only before", view.vanished, view.vanishedCount, out);
  return out;
}

}  // namespace qxtrace
