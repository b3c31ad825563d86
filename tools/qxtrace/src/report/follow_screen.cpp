#include <algorithm>
#include <fmt/format.h>

#include "input/utf8.h"
#include "report/figures.h"
#include "report/follow_columns.h"
#include "report/follow_view.h"
#include "report/safe_text.h"
#include "report/text_table.h"

namespace qxtrace {

namespace {

// East Asian wide and fullwidth characters take two columns of a terminal.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Drops the fraction of a second and shows hours only once there is one: 65.9 gives "1:05", and
// 3725 gives "1:02:05".
std::string Elapsed(double seconds) {
  const auto whole = static_cast<std::uint64_t>(seconds);
  if (whole >= 3600)
    return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

// Unlike the rate in the JSON lines this one is not rounded, since the callers' formats do that.
double PerSecond(std::uint64_t count, double seconds) {
  return seconds > 0 ? static_cast<double>(count) / seconds : 0;
}

std::string Of(std::size_t shown, std::size_t all) {
  return shown == all ? fmt::format("{}", all) : fmt::format("top {} of {}", shown, all);
}

// A section of the screen: its title, and how many rows of its table the
// window shows.
struct Section {
  std::string title;
  // A counted section's title says how many of its rows the window shows:
  // "(top 8 of 329; times in ms)".
  bool counted = false;
  std::size_t all = 0;
  std::string unit;
  std::size_t rows = 0;   // that its table has
  std::size_t shown = 0;  // of those, that the window has room for

  // Depends on `shown`, so call it only after the window's rows have been shared out. A section
  // without rows has the bare title, with "none" below it.
  std::string Title() const {
    if (!counted || shown == 0) return title;
    return fmt::format("{} ({}{})", title, Of(shown, all), unit);
  }
};

// Splits the rendered table at its LFs, leaving them out. Each line, the last included, has to end
// with an LF, because the next one is taken to start just after it. The first line is the heading,
// which is why a section has one row fewer than it has lines.
std::vector<std::string> LinesOf(const TextTable& table) {
  std::string text;
  table.Render(text, 2);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::size_t WidestOf(const std::vector<std::string>& lines) {
  std::size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, DisplayWidth(line));
  return widest;
}

// The totals: requests, driver time and errors per second over the last
// interval and since the start, and in all. A narrow window gets shorter
// headings and labels, then fewer columns (in all last to go), before
// anything is cut: a cut figure says nothing.
std::vector<std::string> TotalsLines(const FollowFigures& figures, int columns) {
  struct Layout {
    std::string last;   // the heading of the last interval's rates; empty: no such column
    std::string start;  // of the rates since the start; empty: none
    const char* time;   // the driver time's label
  };
  const std::vector<Layout> layouts = {
      {fmt::format("Per second, last {:.1f} s", figures.intervalSeconds),
       "Per second, since the start", "Driver time (ms)"},
      {fmt::format("Last {:.1f} s, /s", figures.intervalSeconds), "Since start, /s",
       "Driver time (ms)"},
      {"Now /s", "Mean /s", "Time (ms)"},
      {"Now /s", "", "Time (ms)"},
      {"", "", "Time (ms)"},
  };
  const double interval = figures.intervalSeconds;
  const double all = figures.seconds;
  struct Figure {
    const char* label;
    std::string last;
    std::string start;
    std::string total;
  };
  const std::vector<Figure> rows = {
      {"Requests", fmt::format("{:.1f}", PerSecond(figures.intervalRequests, interval)),
       fmt::format("{:.1f}", PerSecond(figures.requests, all)),
       fmt::format("{}", figures.requests)},
      {nullptr, fmt::format("{:.3f}", PerSecond(figures.intervalMicros, interval) / 1000.0),
       fmt::format("{:.3f}", PerSecond(figures.micros, all) / 1000.0),
       FormatMillis(figures.micros)},
      {"Errors", fmt::format("{:.1f}", PerSecond(figures.intervalErrors, interval)),
       fmt::format("{:.1f}", PerSecond(figures.errors, all)), fmt::format("{}", figures.errors)},
  };
  std::vector<std::string> lines;
  for (const Layout& layout : layouts) {
    TextTable totals;
    totals.AddColumn("", TextTable::kLeft);
    if (!layout.last.empty()) totals.AddColumn(layout.last, TextTable::kRight);
    if (!layout.start.empty()) totals.AddColumn(layout.start, TextTable::kRight);
    totals.AddColumn("In all", TextTable::kRight);
    for (const Figure& row : rows) {
      std::vector<std::string> cells = {row.label != nullptr ? row.label : layout.time};
      if (!layout.last.empty()) cells.push_back(row.last);
      if (!layout.start.empty()) cells.push_back(row.start);
      cells.push_back(row.total);
      totals.AddRow(std::move(cells));
    }
    lines = LinesOf(totals);
    if (WidestOf(lines) <= static_cast<std::size_t>(columns)) break;
  }
  return lines;
}

// A cell as the screen writes it: as the text report does, but a text cut
// to the window rather than to a fixed length.
std::string ScreenText(const Cell& cell, int columns) {
  if (cell.present && (cell.kind == Cell::kText || cell.kind == Cell::kShortText)) {
    if (cell.kind == Cell::kText && cell.text.empty()) return PlainText(cell);
    return ShortenedText(std::string(cell.text), static_cast<std::size_t>(columns), "");
  }
  return PlainText(cell);
}

// Each section's table, with the first `rows` of `rows`: the columns are
// as wide as the rows the window shows need.
template <typename Row>
TextTable ScreenTable(const ReportView& view, const std::vector<const Row*>& all,
                      const std::vector<Column<Row, ReportView>>& columns, int width,
                      std::size_t rows) {
  TextTable table;
  for (const Column<Row, ReportView>& column : columns)
    table.AddColumn(column.heading, column.right ? TextTable::kRight : TextTable::kLeft);
  for (std::size_t i = 0; i < all.size() && i < rows; ++i) {
    std::vector<std::string> cells;
    for (const Column<Row, ReportView>& column : columns)
      cells.push_back(ScreenText(column.cell(view, *all[i], i + 1), width));
    table.AddRow(std::move(cells));
  }
  return table;
}

template <typename Row>
std::vector<const Row*> InOrder(const std::vector<Row>& rows) {
  std::vector<const Row*> order;
  for (const Row& row : rows) order.push_back(&row);
  return order;
}

// The newest first.
std::vector<const ErrorView*> NewestErrors(const ReportView& view) {
  std::vector<const ErrorView*> newest = InOrder(view.errors);
  std::stable_sort(newest.begin(), newest.end(), [](const ErrorView* a, const ErrorView* b) {
    if (a->lastFile != b->lastFile) return a->lastFile > b->lastFile;
    return a->lastLine > b->lastLine;
  });
  return newest;
}

TextTable SectionTable(const ReportView& view, std::size_t section, int columns, std::size_t rows) {
  switch (section) {
    case 0:
      return ScreenTable(view, InOrder(view.statements), FollowStatementColumns(), columns, rows);
    case 1:
      return ScreenTable(view, InOrder(view.commands), FollowCommandColumns(), columns, rows);
    case 2:
      return ScreenTable(view, NewestErrors(view), FollowErrorColumns(), columns, rows);
    default:
      return ScreenTable(view, InOrder(view.findings), FollowFindingColumns(), columns, rows);
  }
}

}  // namespace

// Walks whole UTF-8 characters, so a cut never splits one, and remembers the last place that still
// leaves a column for the mark. With 4 columns, "abcd" is returned as it is, while "abcde" passes
// the limit at "e" and is cut back to "abc" and the mark. A wide character that would take the
// mark's column is dropped whole.
std::string CutToColumns(const std::string& text, std::size_t columns) {
  std::size_t width = 0;
  std::size_t fits = 0;  // the bytes that fit in columns - 1, room for the mark
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = ReadUtf8(text, at);
    width += IsWide(c.codePoint) ? 2 : 1;
    at += c.length;
    if (width + 1 <= columns) fits = at;
    if (width > columns) return text.substr(0, fits) + "\xE2\x80\xA6";
  }
  return text;
}

std::vector<std::string> FollowScreen(const FollowFigures& figures, const ReportView& view,
                                      int columns, int rows) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format(
      "qxtrace --follow {} \xC2\xB7 {} \xC2\xB7 {:.1f} MB read \xC2\xB7 q or Ctrl-C: the report, "
      "and exit",
      SafeText(figures.file), Elapsed(figures.seconds), static_cast<double>(figures.bytes) / 1e6));
  if (!figures.notice.empty()) lines.push_back(SafeText(figures.notice));
  lines.push_back("");
  for (const std::string& line : TotalsLines(figures, columns)) lines.push_back(line);

  // The sections in their order, each with as many of its rows as the
  // window holds: first one row each, then one more each in turn.
  std::vector<Section> sections(4);
  sections[0].title = "Statements by total time";
  sections[0].counted = true;
  sections[0].all = view.statementCount;
  sections[0].unit = "; times in ms";
  sections[0].rows = view.statements.size();
  sections[1].title = "Commands (times in ms)";
  sections[1].rows = view.commands.size();
  sections[2].title = "Newest errors";
  sections[2].rows = view.errors.size();
  sections[3].title = "Findings so far";
  sections[3].counted = true;
  sections[3].all = view.findingCount;
  sections[3].unit = "; times in ms";
  sections[3].rows = view.findings.size();
  std::size_t left =
      rows > static_cast<int>(lines.size()) ? static_cast<std::size_t>(rows) - lines.size() : 0;
  std::size_t placed = 0;
  for (Section& section : sections) {
    // A blank line, the title, and the table's heading with a row, or "none".
    const std::size_t least = section.rows > 0 ? 4 : 3;
    if (least > left) break;
    left -= least;
    section.shown = section.rows > 0 ? 1 : 0;
    ++placed;
  }
  for (bool more = true; more && left > 0;) {
    more = false;
    for (std::size_t i = 0; i < placed && left > 0; ++i) {
      if (sections[i].shown < sections[i].rows) {
        ++sections[i].shown;
        --left;
        more = true;
      }
    }
  }
  for (std::size_t i = 0; i < placed; ++i) {
    Section& section = sections[i];
    lines.push_back("");
    lines.push_back(section.Title());
    if (section.rows == 0) {
      lines.push_back("  none");
      continue;
    }
    for (const std::string& line : LinesOf(SectionTable(view, i, columns, section.shown)))
      lines.push_back(line);
  }
  if (lines.size() > static_cast<std::size_t>(rows)) lines.resize(static_cast<std::size_t>(rows));
  for (std::string& line : lines) line = CutToColumns(line, static_cast<std::size_t>(columns));
  return lines;
}

}  // namespace qxtrace
