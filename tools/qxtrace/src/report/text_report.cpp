/*
 * Writes the whole text report into one string, section by section. Most sections are a heading
 * and a table drawn from the shared column lists; findings and statements add numbered texts under
 * their tables, in the same order as the rows, so that a number leads from one to the other. Texts
 * written outside the tables go through SafeText here.
 */
#include "report/text_report.h"

#include <fmt/format.h>

#include "report/report_columns.h"
#include "report/safe_text.h"
#include "report/text_columns.h"
#include "report/text_table.h"

namespace qxtrace {

namespace {

// A text of several lines, each indented: CR LF and LF end a line, a TAB
// stays, and the rest is made safe (safe_text.h).
std::string Block(const std::string& text, int indent) {
  // The margin goes before the first line and after each LF, so every line starts with it.
  const std::string margin(static_cast<std::size_t>(indent), ' ');
  std::string block = margin;
  for (const char c : SafeText(text, LineBreaks::kKeep)) {
    block += c;
    if (c == '\n') block += margin;
  }
  // This LF also guarantees that the search below finds an end for each line.
  block += '\n';
  // No blanks at the ends of lines.
  std::string trimmed;
  // Trims line by line from the right. A blank line, which holds only the margin, becomes empty:
  // "a\n\nb" with an indent of 2 gives "  a", an empty line and "  b".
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

// Gives "25" when all are shown, or "top 10 of 25".
std::string Of(std::size_t shown, std::size_t all) {
  return shown == all ? fmt::format("{}", all) : fmt::format("top {} of {}", shown, all);
}

void Heading(std::string& out, const std::string& title) {
  out += '\n';
  out += title;
  out += '\n';
}

// A section that is its heading and its table.
template <typename Row>
void RenderSection(const std::string& title, const ReportView& view, const std::vector<Row>& rows,
                   const std::vector<Column<Row, ReportView>>& columns, std::string& out) {
  Heading(out, title);
  if (rows.empty()) {
    out += "  none\n";
    return;
  }
  RenderTextTable(view, rows, columns, out);
}

void RenderSummary(const ReportView& view, std::string& out) {
  out += "Summary\n";
  TextTable table;
  table.AddColumn("", TextTable::kLeft);
  table.AddColumn("", TextTable::kRight);
  for (const SummaryFigure& figure : SummaryFigures()) {
    if (figure.inText) table.AddRow({figure.label, PlainText(figure.cell(view))});
  }
  std::string lines;
  // Rendered into a string of its own, so that the first line can be cut off before the rest joins
  // the report.
  table.Render(lines, 2);
  // The table's heading line is empty: leave it out.
  out += lines.substr(lines.find('\n') + 1);
}

void RenderFindings(const ReportView& view, std::string& out) {
  if (view.findings.empty()) {
    Heading(out, "Findings: what to fix");
    out += "  none\n";
    return;
  }
  Heading(out, fmt::format("Findings: what to fix ({}; times in ms)",
                           Of(view.findings.size(), view.findingCount)));
  RenderTextTable(view, view.findings, FindingColumns(), out);
  out += '\n';
  // Numbered from 1, as the ranks passed to the table's cells are.
  for (std::size_t i = 0; i < view.findings.size(); ++i)
    out += fmt::format("  {}. {}\n", i + 1, SafeText(view.findings[i].advice));
}

void RenderStatements(const ReportView& view, std::string& out) {
  Heading(out, fmt::format("Profile: statements by response time ({}; times in ms)",
                           Of(view.statements.size(), view.statementCount)));
  if (view.statements.empty()) {
    out += "  none\n";
    return;
  }
  RenderTextTable(view, view.statements, StatementColumns(), out);
  for (std::size_t i = 0; i < view.statements.size(); ++i) {
    const StatementView& s = view.statements[i];
    out += fmt::format("\n  {}. ", i + 1);
    // No indent, because the number already stands on the first line. Block ends the text with a
    // line break, so the example starts on a new line.
    out += Block(s.fingerprint.empty() ? std::string("(empty text)") : s.fingerprint, 0);
    out += fmt::format("     Example, line {}, {} ms:\n",
                       PlainText(Cell::Place(s.exampleFile, s.exampleLine)),
                       FormatMillis(s.figures.maxMicros));
    // Seven blanks set the example two deeper than its caption.
    out += Block(s.example, 7);
  }
}

}  // namespace

std::string RenderText(const ReportView& view) {
  std::string out;
  RenderSummary(view, out);
  RenderFindings(view, out);
  RenderStatements(view, out);
  RenderSection("Commands (times in ms)", view, view.commands, CommandColumns(), out);
  RenderSection("Errors (return code 100, the end of the rows, is not one)", view, view.errors,
                ErrorColumns(), out);
  RenderSection(fmt::format("Connections by response time ({}; times in ms)",
                            Of(view.connections.size(), view.connectionCount)),
                view, view.connections, ConnectionColumns(), out);
  // Only the number of rows is given, as the view holds no total for this list.
  RenderSection(fmt::format("Slowest individual requests ({}; times in ms)", view.slowest.size()),
                view, view.slowest, SlowestColumns(), out);
  RenderSection("Response time distribution (timed requests)", view, view.histogram,
                HistogramColumns(), out);
  return out;
}

}  // namespace qxtrace
