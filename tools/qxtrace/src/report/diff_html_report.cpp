/*
 * Renders a DiffView as an HTML page by appending section after section to one string, between
 * PageStart and PageEnd. RenderDiffHtml sets the order: the summary, a section for each ranking,
 * new and vanished statements, then the findings of one side only. A list's section opens with
 * SectionStart, ends early with "none" when the list is empty, and otherwise fills a table from
 * the shared column lists. Headings count the whole list even where the view kept only its top
 * entries.
 */
#include "report/diff_html_report.h"

#include <algorithm>
#include <fmt/format.h>

#include "report/diff_columns.h"
#include "report/figures.h"
#include "report/html_columns.h"
#include "report/html_report.h"
#include "report/html_table.h"
#include "report/html_text.h"
#include "report/report_columns.h"
#include "report/svg.h"

namespace qxtrace {

namespace {

// Limits the chart only; the table below it still lists every change the ranking kept.
constexpr std::size_t kChartBars = 20;
// The widest a character of a chart's value is drawn (11.5 px digits, a
// little more), and the room kept between a label and what is next to it.
constexpr double kValueCharacter = 7.2;
// Kept on both sides of a value, so the room a value needs counts it twice.
constexpr double kLabelGap = 6;

// Leaves the section open: each caller has to append the closing tag on every path, early returns
// included. The id is written as it is, so it must be a plain literal or key, while title and note
// are escaped.
void SectionStart(std::string& out, const char* id, const std::string& title,
                  const std::string& note) {
  out += fmt::format("<section id=\"{}\">\n<h2>", id);
  AppendEscaped(out, title);
  out += "</h2>\n<p class=\"note\">";
  AppendEscaped(out, note);
  out += "</p>\n";
}

// The change in each statement's total time: a bar from the middle, to the
// right for a statement that took longer, to the left for one that took less.
// A bar's value stands past its end where there is room for it; a long bar
// has it on the other side of the middle instead, so that it never covers
// the statement's name (left of the plot) or runs off the chart.
std::string ChangeChart(const DiffRanking& ranking) {
  // The ranking comes sorted by size, so cutting at the front keeps the largest changes.
  const std::size_t count = std::min(ranking.changes.size(), kChartBars);
  const double width = 1120;
  const double label = 420;
  // 1120 - 420 - 100 leaves a plot of 600 with its middle at 720, so a bar is at most 300 long.
  // The 100 to the right of the plot is room for the values of long bars.
  const double plot = width - label - 100;
  const double middle = label + plot / 2;
  const double row = 26;
  Svg svg("chart-changes", width, row * static_cast<double>(count) + 4,
          "The change in each statement's total time: right took longer, left took less");
  // Bars are scaled to the largest change shown, whichever its direction, so that left and right
  // can be compared.
  std::uint64_t largest = 0;
  for (std::size_t i = 0; i < count; ++i)
    largest = std::max(largest, ranking.changes[i].change.size);
  svg.Line(middle, 0, middle, row * static_cast<double>(count) + 4, "baseline");
  for (std::size_t i = 0; i < count; ++i) {
    const StatementChange& c = ranking.changes[i];
    const double y = row * static_cast<double>(i) + 2;
    // With a largest change of 4000, a change of 1000 gets 300 * 1000 / 4000 = 75. The test for
    // zero keeps the division defined.
    const double size = largest == 0 ? 0
                                     : (plot / 2) * static_cast<double>(c.change.size) /
                                           static_cast<double>(largest);
    // As many characters as the name's column holds, as in the page's other chart.
    const std::string text = ShortenedText(
        c.after->fingerprint.empty() ? "(empty text)" : c.after->fingerprint, 46, "\xE2\x80\xA6");
    svg.Text(0, y + 16, "start", "rank", fmt::format("{}", i + 1));
    svg.Text(28, y + 16, "start", "code", text);
    const bool slower = c.change.Sign() > 0;
    // A bar is placed by its left edge, so one that goes left starts its own length before the
    // middle and ends on it. The height of row - 8 leaves a gap between neighbouring bars.
    svg.Rect(slower ? middle : middle - size, y + 4, size, row - 8,
             slower ? "bar error" : "bar time",
             fmt::format("data-v=\"{}\"", ChangeNumber(c.change)),
             fmt::format("{}\n{} ms to {} ms", c.after->fingerprint, FormatMillis(c.beforeValue),
                         FormatMillis(c.afterValue)));
    const std::string value = FormatChangeMillis(c.change) + " ms";
    // The value is ASCII, so its bytes are its characters: "+12.345 ms" has 10 and needs 72 + 12 =
    // 84.
    const double room = static_cast<double>(value.size()) * kValueCharacter + 2 * kLabelGap;
    // With a room of 84, a bar to the left has its value past its end up to a length of 216 (720 -
    // 216 - 84 = 420), while one to the right fits even at the full 300.
    const bool past = slower ? middle + size + room <= width : middle - size - room >= label;
    const double x = past ? (slower ? middle + size + kLabelGap : middle - size - kLabelGap)
                          : (slower ? middle - kLabelGap : middle + kLabelGap);
    // The text must run away from its bar or from the middle. It starts at x for a slower
    // statement past its bar and for a faster one moved right of the middle, which are the two
    // cases where the flags are equal; otherwise it ends at x.
    svg.Text(x, y + 16, slower == past ? "start" : "end", "value", value);
  }
  return svg.Finish();
}

void RenderSummary(const DiffView& view, std::string& out) {
  const DiffSideView& a = view.beforeSide;
  const DiffSideView& b = view.afterSide;
  out += "<header>\n<p class=\"kicker\">qxtrace diff \xC2\xB7 did it help?</p>\n<h1>";
  AppendEscapedLine(out, a.input);
  out += " \xE2\x86\x92 ";
  AppendEscapedLine(out, b.input);
  // The new and gone figures are the full counts, not the lengths of the lists, which stop at the
  // top N.
  out += fmt::format(
      "</h1>\n<p class=\"lede\">Driver time went from <b>{} ms</b> to <b>{} ms</b> (<b>{}</b>); "
      "{} in both, {} new, {} gone.</p>\n</header>\n",
      GroupedDigits(FormatMillis(a.totalMicros)), GroupedDigits(FormatMillis(b.totalMicros)),
      ChangeShare(a.totalMicros, DifferenceOf(a.totalMicros, b.totalMicros)),
      CountOf(view.matched, "statement", "statements"),
      GroupedDigits(fmt::format("{}", view.addedCount)),
      GroupedDigits(fmt::format("{}", view.vanishedCount)));
  // These links are written by hand and must match the ids made elsewhere: "change-" plus
  // MeasureKey in RenderRanking, and the ids RenderDiffHtml passes for the other lists.
  out +=
      "<nav class=\"sections\" aria-label=\"Sections\"><a href=\"#summary\">Summary</a>"
      "<a href=\"#change-total_ms\">Total time</a><a href=\"#change-mean_ms\">Mean time</a>"
      "<a href=\"#change-count\">Calls</a><a href=\"#change-rows\">Rows</a><a href=\"#new\">New</a>"
      "<a href=\"#vanished\">Vanished</a><a href=\"#appeared\">Findings</a></nav>\n";
  SectionStart(out, "summary", "Summary", "Each input's whole; a change is after minus before.");
  out +=
      HtmlTableOf("summary-table", "Summary", view, DiffFigures(), DiffSummaryColumns()).Render();
  out += "</section>\n";
}

void RenderRanking(const DiffRanking& ranking, std::string& out) {
  const bool duration = IsDuration(ranking.measure);
  const char* title = ranking.measure == DiffMeasure::kTotal   ? "Change in total time"
                      : ranking.measure == DiffMeasure::kMean  ? "Change in mean time (R/Call)"
                      : ranking.measure == DiffMeasure::kCount ? "Change in calls"
                                                               : "Change in rows";
  const std::string id = std::string("change-") + MeasureKey(ranking.measure);
  // The plural follows the full count, not the number shown: "The top 1 of 2 statements".
  const char* plural = ranking.changed == 1 ? "" : "s";
  // 35 changed with 20 kept reads "The top 20 of 35 statements"; with nothing cut it is just "35
  // statements".
  const std::string shown = ranking.changes.size() == ranking.changed
                                ? fmt::format("{} statement{}", ranking.changed, plural)
                                : fmt::format("The top {} of {} statement{}",
                                              ranking.changes.size(), ranking.changed, plural);
  SectionStart(out, id.c_str(), title,
               shown + " of both inputs whose figure changed, the largest change first" +
                   (duration ? "; times in ms." : "."));
  if (ranking.changes.empty()) {
    out += "<p class=\"none\">none</p>\n</section>\n";
    return;
  }
  // Only this measure gets a chart, since ChangeChart's wording and its milliseconds fit no other.
  if (ranking.measure == DiffMeasure::kTotal) {
    out +=
        "<figure>\n<figcaption>The change in each statement's total time: to the right it took "
        "longer, to the "
        "left less</figcaption>\n";
    out += ChangeChart(ranking);
    out += "</figure>\n";
  }
  // The ranking itself is passed as the table's view, because the columns ask it for the measure.
  out += HtmlTableOf(id + "-table", title, ranking, ranking.changes, ChangeColumns()).Render();
  out += "</section>\n";
}

// Serves the new and the vanished statements alike. `count` is the full number, of which
// `statements` may hold only the first.
void RenderOnly(const DiffView& view, const char* id, const char* title, const char* note,
                const std::vector<const StatementView*>& statements, std::size_t count,
                std::string& out) {
  const char* plural = count == 1 ? "" : "s";
  const std::string shown =
      statements.size() == count
          ? fmt::format("{} statement{}", count, plural)
          : fmt::format("The top {} of {} statement{}", statements.size(), count, plural);
  SectionStart(out, id, title, shown + " " + note + ", by total time; times in ms.");
  if (statements.empty()) {
    out += "<p class=\"none\">none</p>\n</section>\n";
    return;
  }
  // Filled row by row, because the last cell of each row gets more markup before the row is handed
  // over.
  HtmlTable table(std::string(id) + "-table", title);
  AddHtmlColumns(table, OnlyColumns());
  for (std::size_t i = 0; i < statements.size(); ++i) {
    std::vector<HtmlCell> cells = HtmlCells(view, statements[i], i + 1, OnlyColumns());
    // The statement's example opens under its text, in the last column.
    std::string& text = cells.back().html;
    // An HTML parser drops a line break right after the opening of a pre element. This one is
    // there to be dropped, so that an example starting with a line break keeps its own.
    text += "<details class=\"example\"><summary>Example</summary><pre>\n";
    // The cell's markup is already made at this point, so the example has to be escaped here.
    AppendEscaped(text, statements[i]->example);
    text += "</pre></details>";
    table.AddRow(std::move(cells));
  }
  out += table.Render();
  out += "</section>\n";
}

// `side` must be the report the findings come from, as it is the view their columns are given: the
// later one for those that appeared, the earlier one for those that went away.
void RenderFindings(const ReportView& side, const char* id, const char* title, const char* note,
                    const std::vector<FindingView>& findings, std::size_t count, std::string& out) {
  const char* plural = count == 1 ? "" : "s";
  const std::string shown = findings.size() == count ? fmt::format("{} finding{}", count, plural)
                                                     : fmt::format("The top {} of {} finding{}",
                                                                   findings.size(), count, plural);
  SectionStart(out, id, title, shown + " " + note + ", by time; times in ms.");
  if (findings.empty()) {
    out += "<p class=\"none\">none</p>\n</section>\n";
    return;
  }
  out += HtmlTableOf(std::string(id) + "-table", title, side, findings, FindingColumns()).Render();
  out += "</section>\n";
}

}  // namespace

std::string RenderDiffHtml(const DiffView& view) {
  std::string out =
      PageStart("qxtrace diff: " + view.beforeSide.input + " \xE2\x86\x92 " + view.afterSide.input);
  RenderSummary(view, out);
  // The rankings come in the order of kDiffMeasures, which the navigation's links follow too.
  for (const DiffRanking& ranking : view.rankings) RenderRanking(ranking, out);
  RenderOnly(view, "new", "New statements", "only in the later input", view.added, view.addedCount,
             out);
  RenderOnly(view, "vanished", "Vanished statements", "only in the earlier input", view.vanished,
             view.vanishedCount, out);
  RenderFindings(view.after, "appeared", "Findings that appeared", "only in the later input",
                 view.appeared, view.appearedCount, out);
  RenderFindings(view.before, "went-away", "Findings that went away", "only in the earlier input",
                 view.wentAway, view.wentAwayCount, out);
  out +=
      "<footer>Made by qxtrace diff. Statements are matched by their fingerprint, the text with "
      "its literals "
      "taken out.</footer>\n";
  out += PageEnd();
  return out;
}

}  // namespace qxtrace
