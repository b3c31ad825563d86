/*
 * Lays out the terminal screen of a followed trace as plain lines that fit a given window.
 * FollowScreen writes the heading and the totals first, then shares the rows that are left among
 * four sections, whose tables were rendered in full beforehand. Each section keeps its table as
 * lines, so showing fewer rows means only copying fewer lines. Widths are dealt with last, when
 * CutToColumns trims each finished line.
 */
#include <algorithm>
#include <fmt/format.h>

#include "input/utf8.h"
#include "report/figures.h"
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

// A section of the screen: its title and its table's lines, the heading
// line first.
struct Section {
  std::string title;
  // A counted section's title says how many of its rows the window shows:
  // "(top 8 of 329; times in ms)".
  bool counted = false;
  // The total comes from the view's own count, not from the table, so it can be larger than the
  // number of rows there are to show.
  std::size_t all = 0;
  std::string unit;
  std::vector<std::string> lines;
  std::size_t shown = 0;  // of the table's rows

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

Section StatementsSection(const ReportView& view, int columns) {
  Section section;
  section.title = "Statements by total time";
  section.counted = true;
  section.all = view.statementCount;
  section.unit = "; times in ms";
  TextTable table;
  table.AddColumn("Total", TextTable::kRight);
  table.AddColumn("%", TextTable::kRight);
  table.AddColumn("Runs", TextTable::kRight);
  table.AddColumn("p95", TextTable::kRight);
  table.AddColumn("Statement", TextTable::kLeft);
  for (const StatementView& s : view.statements) {
    // The text is shortened to the window's width without a mark, which bounds the work on a very
    // long statement. The columns before it still push it past the edge, and CutToColumns then
    // cuts the whole line and adds the mark.
    table.AddRow({FormatMillis(s.figures.totalMicros),
                  ShareOf(s.figures.totalMicros, view.summary.totalMicros),
                  fmt::format("{}", s.figures.count), FormatMillis(s.p95Micros),
                  ShortenedText(s.fingerprint.empty() ? "(empty text)" : s.fingerprint,
                                static_cast<std::size_t>(columns), "")});
  }
  section.lines = LinesOf(table);
  return section;
}

Section CommandsSection(const ReportView& view) {
  Section section;
  section.title = "Commands (times in ms)";
  TextTable table;
  table.AddColumn("Title", TextTable::kLeft);
  table.AddColumn("Calls", TextTable::kRight);
  table.AddColumn("Total", TextTable::kRight);
  table.AddColumn("%", TextTable::kRight);
  table.AddColumn("Max", TextTable::kRight);
  for (const CommandView& c : view.commands) {
    table.AddRow({c.title, fmt::format("{}", c.count), FormatMillis(c.totalMicros),
                  ShareOf(c.totalMicros, view.summary.totalMicros), FormatMillis(c.maxMicros)});
  }
  section.lines = LinesOf(table);
  return section;
}

Section ErrorsSection(const ReportView& view, int columns) {
  Section section;
  section.title = "Newest errors";
  // Pointers are sorted so that the views, with their texts, are not copied. They point into
  // `view`, which outlives them.
  std::vector<const ErrorView*> newest;
  for (const ErrorView& e : view.errors) newest.push_back(&e);
  std::stable_sort(newest.begin(), newest.end(), [](const ErrorView* a, const ErrorView* b) {
    if (a->lastFile != b->lastFile) return a->lastFile > b->lastFile;
    return a->lastLine > b->lastLine;
  });
  TextTable table;
  table.AddColumn("Line", TextTable::kRight);
  table.AddColumn("Count", TextTable::kRight);
  table.AddColumn("Code", TextTable::kRight);
  table.AddColumn("DBMS code", TextTable::kRight);
  table.AddColumn("Text", TextTable::kLeft);
  for (const ErrorView* e : newest) {
    table.AddRow({FileLine(e->lastFileName, e->lastLine), fmt::format("{}", e->count),
                  fmt::format("{}", e->code), e->hasDbmsCode ? fmt::format("{}", e->dbmsCode) : "-",
                  ShortenedText(e->text, static_cast<std::size_t>(columns), "")});
  }
  section.lines = LinesOf(table);
  return section;
}

Section FindingsSection(const ReportView& view, int columns) {
  Section section;
  section.title = "Findings so far";
  section.counted = true;
  section.all = view.findingCount;
  section.unit = "; times in ms";
  TextTable table;
  table.AddColumn("Kind", TextTable::kLeft);
  table.AddColumn("Count", TextTable::kRight);
  table.AddColumn("Time", TextTable::kRight);
  table.AddColumn("Line", TextTable::kRight);
  table.AddColumn("Connection", TextTable::kLeft);
  table.AddColumn("Statement", TextTable::kLeft);
  for (const FindingView& f : view.findings) {
    table.AddRow(
        {FindingKindName(f.kind), fmt::format("{}", f.count), FormatMillis(f.totalMicros),
         FileLine(f.file, f.line), f.hasConnection ? f.connection : "-",
         f.hasStatement ? ShortenedText(f.statement, static_cast<std::size_t>(columns), "") : "-"});
  }
  section.lines = LinesOf(table);
  return section;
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
  TextTable totals;
  totals.AddColumn("", TextTable::kLeft);
  totals.AddColumn(fmt::format("Per second, last {:.1f} s", figures.intervalSeconds),
                   TextTable::kRight);
  totals.AddColumn("Per second, since the start", TextTable::kRight);
  totals.AddColumn("In all", TextTable::kRight);
  const double interval = figures.intervalSeconds;
  const double all = figures.seconds;
  totals.AddRow({"Requests", fmt::format("{:.1f}", PerSecond(figures.intervalRequests, interval)),
                 fmt::format("{:.1f}", PerSecond(figures.requests, all)),
                 fmt::format("{}", figures.requests)});
  // The time is kept in microseconds, so its rate is divided by 1000: 250000 in 2 s show as
  // 125.000 ms per second.
  totals.AddRow({"Driver time (ms)",
                 fmt::format("{:.3f}", PerSecond(figures.intervalMicros, interval) / 1000.0),
                 fmt::format("{:.3f}", PerSecond(figures.micros, all) / 1000.0),
                 FormatMillis(figures.micros)});
  totals.AddRow({"Errors", fmt::format("{:.1f}", PerSecond(figures.intervalErrors, interval)),
                 fmt::format("{:.1f}", PerSecond(figures.errors, all)),
                 fmt::format("{}", figures.errors)});
  for (const std::string& line : LinesOf(totals)) lines.push_back(line);

  // The sections in their order, each with as many of its rows as the
  // window holds: first one row each, then one more each in turn.
  std::vector<Section> sections = {StatementsSection(view, columns), CommandsSection(view),
                                   ErrorsSection(view, columns), FindingsSection(view, columns)};
  // The comparison is made on signed numbers before subtracting, as the unsigned difference would
  // wrap in a window shorter than the heading lines.
  std::size_t left =
      rows > static_cast<int>(lines.size()) ? static_cast<std::size_t>(rows) - lines.size() : 0;
  std::size_t placed = 0;
  for (Section& section : sections) {
    // A blank line, the title, and the table's heading with a row, or "none".
    const std::size_t least = section.lines.size() > 1 ? 4 : 3;
    // Stops at the first section that does not fit, even if a later and smaller one would, so the
    // sections shown are always the first ones in their order.
    if (least > left) break;
    left -= least;
    section.shown = section.lines.size() > 1 ? 1 : 0;
    ++placed;
  }
  // Deals out the remaining rows one at a time, in turn, until none are left or a whole pass finds
  // every table complete. With 18 rows left and four sections that have plenty, the first loop
  // takes 16, and the last two go to the first two sections. A short table's unused share passes
  // to the others.
  for (bool more = true; more && left > 0;) {
    more = false;
    for (std::size_t i = 0; i < placed && left > 0; ++i) {
      // `lines` includes the heading and `shown` does not, hence the one added.
      if (sections[i].shown + 1 < sections[i].lines.size()) {
        ++sections[i].shown;
        --left;
        more = true;
      }
    }
  }
  for (std::size_t i = 0; i < placed; ++i) {
    const Section& section = sections[i];
    lines.push_back("");
    lines.push_back(section.Title());
    if (section.lines.size() <= 1) {
      lines.push_back("  none");
      continue;
    }
    // Row 0 is the heading, so the inclusive end gives the heading and `shown` rows.
    for (std::size_t row = 0; row <= section.shown; ++row) lines.push_back(section.lines[row]);
  }
  // Matters when the heading and totals alone are taller than the window, as they are added
  // without looking at `rows`.
  if (lines.size() > static_cast<std::size_t>(rows)) lines.resize(static_cast<std::size_t>(rows));
  // Done at the end so that titles, totals and table rows all obey the width, however they were
  // made.
  for (std::string& line : lines) line = CutToColumns(line, static_cast<std::size_t>(columns));
  return lines;
}

}  // namespace qxtrace
