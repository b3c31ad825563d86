/*
 * Collects headings and rows and writes them out as one HTML table, with helpers that make the
 * cells. A cell holds finished HTML for the reader and, apart from it, a plain value to sort by,
 * so grouping and units in the shown text don't disturb the order. Columns must be added before
 * rows, since a row is fitted to the headings known at that moment.
 */
#include "report/html_table.h"

#include <fmt/format.h>

#include "report/html_text.h"
#include "report/report_view.h"

namespace qxtrace {

namespace {

// Texts longer than this, or of several lines, fold: their start shows,
// the whole opens on a click.
constexpr std::size_t kFoldAt = 160;
// Well below kFoldAt, so that opening a fold pays: a single line of 161 characters hides 51 of
// them.
constexpr std::size_t kFoldedStart = 110;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "µs" is
// three bytes but counts as 2.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Cuts just before the first byte of the character after the limit, so a multi-byte character is
// never split. Start("µs", 1) returns both bytes of "µ".
std::string Start(const std::string& text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == limit)
      return text.substr(0, i);
  }
  return text;
}

}  // namespace

// The lead is inserted as markup and must be escaped already; the text is escaped here.
std::string FoldedCode(const std::string& text, const std::string& lead) {
  const std::string shown = text.empty() ? std::string("(empty text)") : text;
  if (Characters(shown) <= kFoldAt && shown.find('\n') == std::string::npos) {
    return lead + "<code>" + Escaped(shown) + "</code>";
  }
  std::string start = Start(shown, kFoldedStart);
  const std::size_t lineEnd = start.find('\n');
  // The summary is a single line: "SELECT 1\nFROM t" folds to "SELECT 1" and an ellipsis.
  if (lineEnd != std::string::npos) start.resize(lineEnd);
  // The lead goes inside the summary, on the folded text's line: before
  // the details it would stand on a line of its own.
  return "<details class=\"fold\"><summary>" + lead + "<code>" + Escaped(start) +
         "\xE2\x80\xA6</code></summary><pre>\n<code>" + Escaped(shown) + "</code></pre></details>";
}

std::string CountOf(std::uint64_t count, const char* one, const char* many) {
  return GroupedDigits(fmt::format("{}", count)) + " " + (count == 1 ? one : many);
}

// Expects a formatted number: an optional sign, digits, and perhaps a point with more behind it.
// Up to four whole digits stay as they are, so "1234" is unchanged, while "-12345.678" gets a
// narrow no-break space between 12 and 345. The part from the point on is copied ungrouped.
std::string GroupedDigits(const std::string& text) {
  const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  std::size_t whole = text.find('.');
  if (whole == std::string::npos) whole = text.size();
  if (whole - sign <= 4) return text;
  std::string grouped = text.substr(0, sign);
  for (std::size_t i = sign; i < whole; ++i) {
    if (i > sign && (whole - i) % 3 == 0) grouped += "\xE2\x80\xAF";
    grouped += text[i];
  }
  grouped.append(text, whole, std::string::npos);
  return grouped;
}

HtmlCell CountCell(std::int64_t count) {
  HtmlCell cell;
  cell.value = fmt::format("{}", count);
  cell.html = GroupedDigits(cell.value);
  cell.numeric = true;
  return cell;
}

// The page shows milliseconds, but the sort value stays in whole microseconds.
HtmlCell MillisCell(std::uint64_t micros) {
  HtmlCell cell;
  cell.value = fmt::format("{}", micros);
  cell.html = GroupedDigits(FormatMillis(micros));
  cell.numeric = true;
  return cell;
}

HtmlCell TextCell(const std::string& text) {
  HtmlCell cell;
  cell.html = Escaped(text);
  return cell;
}

// Takes finished HTML; plain text belongs in TextCell, which escapes it.
HtmlCell HtmlContentCell(std::string html, std::string cssClass) {
  HtmlCell cell;
  cell.html = std::move(html);
  cell.cssClass = std::move(cssClass);
  return cell;
}

HtmlTable::HtmlTable(std::string id, std::string caption)
    : id_(std::move(id)), caption_(std::move(caption)) {}

void HtmlTable::AddColumn(std::string heading, bool numeric) {
  headings_.push_back(std::move(heading));
  numeric_.push_back(numeric);
}

void HtmlTable::AddRow(std::vector<HtmlCell> cells) {
  // Short rows are padded with empty cells and surplus cells dropped, which keeps Render's lookups
  // in numeric_ within bounds.
  cells.resize(headings_.size());
  rows_.push_back(std::move(cells));
}

void HtmlTable::AddRow(std::vector<HtmlCell> cells, std::string detail) {
  AddRow(std::move(cells));
  // Keeps details_ in step with rows_: if the third row is the first with a detail, two empty ones
  // are put before it.
  details_.resize(rows_.size() - 1);
  details_.push_back(std::move(detail));
}

std::string HtmlTable::Render() const {
  const bool grouped = !details_.empty();
  std::string out = fmt::format(
      "<div class=\"table{}\"><table id=\"{}\" data-sortable{} aria-label=\"{}\">\n<thead><tr>",
      grouped ? " wide" : "", Escaped(id_), grouped ? " data-grouped" : "", Escaped(caption_));
  for (std::size_t i = 0; i < headings_.size(); ++i) {
    out += numeric_[i] ? "<th class=\"n\" scope=\"col\">" : "<th scope=\"col\">";
    AppendEscaped(out, headings_[i]);
    out += "</th>";
  }
  out += "</tr></thead>\n";
  if (!grouped) out += "<tbody>\n";
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const std::vector<HtmlCell>& row = rows_[r];
    // With details, each row gets a tbody of its own, which holds the row and its detail together
    // as one unit to move.
    out += grouped ? "<tbody><tr>" : "<tr>";
    for (std::size_t i = 0; i < row.size(); ++i) {
      const HtmlCell& cell = row[i];
      std::string classes = numeric_[i] || cell.numeric ? "n" : "";
      if (!cell.cssClass.empty()) classes += classes.empty() ? cell.cssClass : " " + cell.cssClass;
      out += "<td";
      if (!classes.empty()) out += fmt::format(" class=\"{}\"", classes);
      if (!cell.value.empty()) out += fmt::format(" data-v=\"{}\"", Escaped(cell.value));
      out += '>';
      out += cell.html;
      out += "</td>";
    }
    out += "</tr>\n";
    if (grouped) {
      out += fmt::format("<tr class=\"detail\"><td colspan=\"{}\">", headings_.size());
      // Rows added after the last detail have no entry in details_ and get an empty one.
      out += r < details_.size() ? details_[r] : std::string();
      out += "</td></tr></tbody>\n";
    }
  }
  out += grouped ? "</table></div>\n" : "</tbody></table></div>\n";
  return out;
}

}  // namespace qxtrace
