/*
 * Lays out a DiffView as plain text for a terminal: a summary of both sides, one table for each
 * ranking, then the statements and the findings found on one side only. Each section appends to
 * the same string, so the order of calls in RenderDiffText is the order on the page. The lists
 * arrive sorted and cut to the top entries, with the full counts beside them, and the headings use
 * both. A section with nothing to list still prints its heading, followed by "none".
 */
#include "report/diff_text_report.h"

#include <fmt/format.h>

#include "report/diff_columns.h"
#include "report/report_columns.h"
#include "report/safe_text.h"
#include "report/text_columns.h"

namespace qxtrace {

namespace {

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
  RenderTextTable(view, DiffFigures(), DiffSummaryColumns(), out);
  // The three counts are the full ones, taken before the lists were cut, so they may exceed the
  // rows shown further down.
  out += fmt::format("  Statements in both: {}; only before: {}; only after: {}\n", view.matched,
                     view.vanishedCount, view.addedCount);
}

void RenderRanking(const DiffRanking& ranking, std::string& out) {
  const bool duration = IsDuration(ranking.measure);
  const char* what = ranking.measure == DiffMeasure::kTotal   ? "total time"
                     : ranking.measure == DiffMeasure::kMean  ? "mean time per call"
                     : ranking.measure == DiffMeasure::kCount ? "calls"
                                                              : "rows";
  // The list is cut but the count is not: 10 rows kept of 25 changed reads "top 10 of 25", while 7
  // of 7 reads just "7".
  const std::string shown =
      ranking.changes.size() == ranking.changed
          ? fmt::format("{}", ranking.changed)
          : fmt::format("top {} of {}", ranking.changes.size(), ranking.changed);
  Heading(out, fmt::format("Change in {} (statements in both: {} changed{})", what, shown,
                           duration ? "; times in ms" : ""));
  if (ranking.changes.empty()) {
    out += "  none\n";
    return;
  }
  RenderTextTable(ranking, ranking.changes, ChangeColumns(), out);
}

void RenderOnly(const DiffView& view, const char* title,
                const std::vector<const StatementView*>& statements, std::size_t count,
                std::string& out) {
  const std::string shown = statements.size() == count
                                ? fmt::format("{}", count)
                                : fmt::format("top {} of {}", statements.size(), count);
  Heading(out, fmt::format("{} ({}; times in ms)", title, shown));
  if (statements.empty()) {
    out += "  none\n";
    return;
  }
  RenderTextTable(view, statements, OnlyColumns(), out);
}

void RenderFindings(const ReportView& side, const char* title,
                    const std::vector<FindingView>& findings, std::size_t count, std::string& out) {
  const std::string shown = findings.size() == count
                                ? fmt::format("{}", count)
                                : fmt::format("top {} of {}", findings.size(), count);
  Heading(out, fmt::format("{} ({}; times in ms)", title, shown));
  if (findings.empty()) {
    out += "  none\n";
    return;
  }
  RenderTextTable(side, findings, FindingColumns(), out);
  // The advice is too long for a column, so it follows the table as a list, numbered from 1 in the
  // order of the rows.
  out += '\n';
  for (std::size_t i = 0; i < findings.size(); ++i)
    out += fmt::format("  {}. {}\n", i + 1, SafeText(findings[i].advice));
}

}  // namespace

std::string RenderDiffText(const DiffView& view) {
  std::string out;
  RenderSummary(view, out);
  for (const DiffRanking& ranking : view.rankings) RenderRanking(ranking, out);
  RenderOnly(view, "New statements, only after", view.added, view.addedCount, out);
  RenderOnly(view, "Vanished statements, only before", view.vanished, view.vanishedCount, out);
  // The report passed along must be the one the findings came from: the later for those that
  // appeared, the earlier for those that went away.
  RenderFindings(view.after, "Findings that appeared, only after", view.appeared,
                 view.appearedCount, out);
  RenderFindings(view.before, "Findings that went away, only before", view.wentAway,
                 view.wentAwayCount, out);
  return out;
}

}  // namespace qxtrace
