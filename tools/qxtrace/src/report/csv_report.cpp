// The statements table as CSV, for a spreadsheet: one record a statement,
// every statement of the selection (not only the report's top N: a
// spreadsheet sorts and sums them all), the columns of the report's
// statements table and then its two texts, after a header record of their
// headings. Fields are separated by commas, records end in CR LF, a field
// is quoted when it holds a quote (doubled), a comma, a CR or an LF.
// Figures are plain: a count as its digits, milliseconds with three
// decimals ("12.345"), a share in percent with one ("25.0"), nothing for a
// figure that is not there. Texts stay as decoded (a spreadsheet is no
// terminal), in valid UTF-8 with a NUL as U+FFFD: cells of C strings end
// at a NUL.
#include <cstdint>
#include <fmt/format.h>

#include "input/utf8.h"
#include "report/figures.h"
#include "report/output_forms.h"
#include "report/report_columns.h"

namespace qxtrace {

namespace {

// A figure as a spreadsheet reads a number, or a text as it is.
std::string CsvValue(const Cell& cell) {
  if (!cell.present) return std::string();
  switch (cell.kind) {
    case Cell::kShare:
    case Cell::kChangeShare: {
      if (cell.whole == 0) return std::string();
      std::string share = PlainText(cell);
      if (!share.empty() && share.back() == '%') share.pop_back();
      return share;
    }
    case Cell::kBar:
      return fmt::format("{}", cell.number);
    case Cell::kPlace:
      return FileLine(cell.text, cell.number);
    case Cell::kName:
    case Cell::kAddress:
    case Cell::kText:
    case Cell::kShortText:
      return std::string(cell.text);
    default:
      // Counts, milliseconds and changes as the text report writes them.
      return PlainText(cell);
  }
}

void EndRecord(std::string& out) {
  out.back() = '\r';  // the comma after the last field
  out += '\n';
}

// Appends `text` to `out` as one field.
void AppendCsvField(std::string_view text, std::string& out) {
  bool quoted = false;
  for (const char c : text) quoted = quoted || c == '"' || c == ',' || c == '\r' || c == '\n';
  if (quoted) out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = ReadUtf8(text, at);
    if (!c.valid || c.codePoint == 0) {
      AppendCodePoint(kReplacementCharacter, out);
    } else if (c.codePoint == '"') {
      out += "\"\"";
    } else {
      out.append(text.data() + at, c.length);
    }
    at += c.length;
  }
  if (quoted) out += '"';
}

// Appends a text of the trace as one field. A spreadsheet takes a cell that
// starts with "=", "+", "-", "@", a TAB or a CR for a formula, and a hostile
// trace must not steer one: such a text is written after a single quote,
// which the spreadsheet shows as text.
void AppendCsvText(std::string_view text, std::string& out) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    std::string guarded = "'";
    guarded.append(text);
    AppendCsvField(guarded, out);
    return;
  }
  AppendCsvField(text, out);
}

}  // namespace

std::string RenderStatementsCsv(const ReportOutput& output) {
  const ReportView view = BuildReportView(output.model, output.files, SIZE_MAX, output.decoder);
  const std::vector<Column<StatementView, ReportView>>& columns = StatementColumns();
  std::string out;
  for (const Column<StatementView, ReportView>& column : columns) {
    if (!(column.shown & kInText)) continue;
    AppendCsvField(column.heading, out);
    out += ',';
  }
  out += "Fingerprint,Example,";
  EndRecord(out);
  for (std::size_t i = 0; i < view.statements.size(); ++i) {
    const StatementView& statement = view.statements[i];
    for (const Column<StatementView, ReportView>& column : columns) {
      if (!(column.shown & kInText)) continue;
      AppendCsvField(CsvValue(column.cell(view, statement, i + 1)), out);
      out += ',';
    }
    AppendCsvText(statement.fingerprint, out);
    out += ',';
    AppendCsvText(statement.example, out);
    out += ',';
    EndRecord(out);
  }
  return out;
}

}  // namespace qxtrace
