/*
 * Defines the report's tables as data. Each function returns a fixed list whose entries pair a
 * heading, and a JSON key where there is one, with a small function that draws one Cell from the
 * view. A renderer walks a list, calls the entry's function for a row and turns the Cell into its
 * own form, as PlainText does for text. The functions work from their arguments alone, so a share
 * column reads its whole from the ReportView passed beside the row. The lists are built on first
 * use and then shared by every caller.
 */
#include "report/report_columns.h"

namespace qxtrace {

namespace {

using View = ReportView;
// Figures and places take kRight; names, addresses, texts and the histogram's bar take kLeft.
constexpr bool kLeft = false;
constexpr bool kRight = true;

// The rank comes from the caller's argument, not from the row, so it follows the order in which
// the rows are walked.
Cell Rank(std::size_t rank) { return Cell::Count(rank); }

}  // namespace

// The tile places are a second order beside that of the rows: they run from 1 to 11 without a gap,
// so "Files", first here, is the sixth tile, and "Requests" the first. A new figure needs a place
// of its own among them. "Statements" is off in both the text and the JSON and so shows only as a
// tile. The last two flags are quiet and warns: files and lines are quiet only, the four damage
// figures at the end are both.
const std::vector<SummaryFigure>& SummaryFigures() {
  // Initialised once, even when several threads make the first call together, and kept until the
  // program ends, so the returned reference stays valid. The lambdas capture nothing, which is
  // what lets them convert to the plain function pointer in SummaryFigure.
  static const std::vector<SummaryFigure> figures = {
      {"Files", "files", true, true, 6, true, false,
       [](const View& v) { return Cell::Count(v.summary.input.files); }},
      {"Lines", "lines", true, true, 7, true, false,
       [](const View& v) { return Cell::Count(v.summary.input.lines); }},
      {"Requests", "requests", true, true, 1, false, false,
       [](const View& v) { return Cell::Count(v.summary.requests); }},
      {"Connections", "connections", true, true, 3, false, false,
       [](const View& v) { return Cell::Count(v.summary.connections); }},
      {"Errors", "errors", true, true, 5, false, false,
       [](const View& v) { return Cell::Count(v.summary.errors); }},
      {"Statements", "statements", false, false, 4, false, false,
       [](const View& v) { return Cell::Count(v.statementCount); }},
      {"Driver time (ms)", "total_ms", true, true, 2, false, false,
       [](const View& v) { return Cell::Millis(v.summary.totalMicros); }},
      {"Unparsed lines", "unparsed_lines", true, true, 8, true, true,
       [](const View& v) { return Cell::Count(v.summary.input.unparsedLines); }},
      {"Unattributed timings", "unattributed_timings", true, true, 9, true, true,
       [](const View& v) { return Cell::Count(v.summary.input.unattributedTimings); }},
      {"Unattributed time (ms)", "unattributed_ms", true, true, 10, true, true,
       [](const View& v) { return Cell::Millis(v.summary.input.unattributedMicros); }},
      {"Invalid bytes", "invalid_bytes", true, true, 11, true, true,
       [](const View& v) { return Cell::Count(v.summary.input.invalidBytes); }},
  };
  return figures;
}

// The rows stand in the order of the table's columns. The number after the key is a separate
// order: it runs from 1 to 7 over the columns with a key, so "statement" is 2 there although it is
// the seventh column. A column without a key has a null pointer and 0. The other tables below keep
// the same rule, so adding or removing a keyed column means renumbering its neighbours.
const std::vector<Column<FindingView, View>>& FindingColumns() {
  using R = FindingView;
  static const std::vector<Column<R, View>> columns = {
      {"Rank", kRight, kInTables, nullptr, 0,
       [](const View&, const R&, std::size_t rank) { return Rank(rank); }},
      {"Kind", kLeft, kInTables, "kind", 1,
       [](const View&, const R& f, std::size_t) { return Cell::Name(FindingKindName(f.kind)); }},
      {"Count", kRight, kInTables, "count", 4,
       [](const View&, const R& f, std::size_t) { return Cell::Count(f.count); }},
      {"Time", kRight, kInTables, "total_ms", 5,
       [](const View&, const R& f, std::size_t) { return Cell::Millis(f.totalMicros); }},
      {"Line", kRight, kInTables, "line", 6,
       [](const View&, const R& f, std::size_t) { return Cell::Place(f.file, f.line); }},
      {"Connection", kLeft, kInTables, "connection", 3,
       [](const View&, const R& f, std::size_t) {
         // A finding need not belong to a connection; the flag decides, and an absent value
         // becomes Cell::None(), which PlainText writes as "-".
         return f.hasConnection ? Cell::Address(f.connection) : Cell::None();
       }},
      {"Statement", kLeft, kInTables, "statement", 2,
       [](const View&, const R& f, std::size_t) {
         // The flag tells a finding without a statement from one whose statement is an empty text.
         // ShortText also marks the cell for shortening, which PlainText does with a limit of 60.
         return f.hasStatement ? Cell::ShortText(f.statement) : Cell::None();
       }},
      {"Advice", kLeft, kInPage, "advice", 7,
       [](const View&, const R& f, std::size_t) { return Cell::Name(f.advice); }},
  };
  return columns;
}

// Times here are microseconds until a Cell is written out. "%" and "R/Exec" have no key, so they
// are columns for a reader only. Runs and executions are separate counts: "R/Run" divides the
// total time by the first, "R/Exec" by the second, both worked out in BuildReportView.
const std::vector<Column<StatementView, View>>& StatementColumns() {
  using R = StatementView;
  static const std::vector<Column<R, View>> columns = {
      {"Rank", kRight, kInTables, nullptr, 0,
       [](const View&, const R&, std::size_t rank) { return Rank(rank); }},
      {"Response time", kRight, kInTables, "total_ms", 2,
       [](const View&, const R& s, std::size_t) { return Cell::Millis(s.figures.totalMicros); }},
      {"%", kRight, kInTables, nullptr, 0,
       [](const View& v, const R& s, std::size_t) {
         // The whole is the time of the entire summary, not of the rows listed, so the shares of a
         // list cut to the top N need not add up to 100. A statement with 250 of 1000 microseconds
         // is a quarter, whatever else is shown.
         return Cell::Share(s.figures.totalMicros, v.summary.totalMicros);
       }},
      {"Runs", kRight, kInTables, "count", 1,
       [](const View&, const R& s, std::size_t) { return Cell::Count(s.figures.count); }},
      {"Execs", kRight, kInTables, "executions", 11,
       [](const View&, const R& s, std::size_t) { return Cell::Count(s.figures.executions); }},
      {"R/Run", kRight, kInTables, "mean_ms", 3,
       [](const View&, const R& s, std::size_t) { return Cell::Millis(s.meanMicros); }},
      {"R/Exec", kRight, kInTables, nullptr, 0,
       [](const View&, const R& s, std::size_t) { return Cell::Millis(s.meanExecutionMicros); }},
      {"p50", kRight, kInTables, "p50_ms", 4,
       [](const View&, const R& s, std::size_t) { return Cell::Millis(s.p50Micros); }},
      {"p95", kRight, kInTables, "p95_ms", 5,
       [](const View&, const R& s, std::size_t) { return Cell::Millis(s.p95Micros); }},
      {"p99", kRight, kInTables, "p99_ms", 6,
       [](const View&, const R& s, std::size_t) { return Cell::Millis(s.p99Micros); }},
      {"Max", kRight, kInTables, "max_ms", 7,
       [](const View&, const R& s, std::size_t) { return Cell::Millis(s.figures.maxMicros); }},
      {"Rows", kRight, kInTables, "rows", 8,
       [](const View&, const R& s, std::size_t) { return Cell::Count(s.figures.rows); }},
      {"Affected", kRight, kInTables, "affected", 9,
       [](const View&, const R& s, std::size_t) {
         // The sum is kept in a type of its own and must be narrowed before it fits a cell. It is
         // shown as a signed count, unlike the rows beside it.
         return Cell::SignedCount(s.figures.affected.Narrowed());
       }},
      {"Errors", kRight, kInTables, "errors", 10,
       [](const View&, const R& s, std::size_t) { return Cell::Count(s.figures.errors); }},
  };
  return columns;
}

// Commands are not cut to the top N: every title with a call has a row, in the order
// BuildReportView sorted them.
const std::vector<Column<CommandView, View>>& CommandColumns() {
  using R = CommandView;
  static const std::vector<Column<R, View>> columns = {
      {"Title", kLeft, kInTables, "title", 1,
       [](const View&, const R& c, std::size_t) { return Cell::Name(c.title); }},
      {"Calls", kRight, kInTables, "count", 2,
       [](const View&, const R& c, std::size_t) { return Cell::Count(c.count); }},
      {"Response time", kRight, kInTables, "total_ms", 3,
       [](const View&, const R& c, std::size_t) { return Cell::Millis(c.totalMicros); }},
      {"%", kRight, kInTables, nullptr, 0,
       [](const View& v, const R& c, std::size_t) {
         // The same whole as in the statements' table, so the shares of the two tables can be
         // compared.
         return Cell::Share(c.totalMicros, v.summary.totalMicros);
       }},
      {"Max", kRight, kInTables, "max_ms", 4,
       [](const View&, const R& c, std::size_t) { return Cell::Millis(c.maxMicros); }},
  };
  return columns;
}

// The count leads the table because the errors are sorted by it, while the number after its key
// puts it fourth, behind code, DBMS code and text.
const std::vector<Column<ErrorView, View>>& ErrorColumns() {
  using R = ErrorView;
  static const std::vector<Column<R, View>> columns = {
      {"Count", kRight, kInTables, "count", 4,
       [](const View&, const R& e, std::size_t) { return Cell::Count(e.count); }},
      {"Code", kRight, kInTables, "code", 1,
       [](const View&, const R& e, std::size_t) { return Cell::SignedCount(e.code); }},
      {"DBMS code", kRight, kInTables, "dbms_code", 2,
       [](const View&, const R& e, std::size_t) {
         // A DBMS code of 0 is a value like another, so the flag and not the number tells whether
         // there is one.
         return e.hasDbmsCode ? Cell::SignedCount(e.dbmsCode) : Cell::None();
       }},
      {"Text", kLeft, kInTables, "text", 3,
       [](const View&, const R& e, std::size_t) { return Cell::Text(e.text); }},
  };
  return columns;
}

// The dbms text was already converted to UTF-8 by ShownText. "From line" has no key; its file name
// is empty for a single input.
const std::vector<Column<ConnectionView, View>>& ConnectionColumns() {
  using R = ConnectionView;
  static const std::vector<Column<R, View>> columns = {
      {"Address", kLeft, kInTables, "address", 1,
       [](const View&, const R& c, std::size_t) { return Cell::Address(c.address); }},
      {"DBMS", kLeft, kInTables, "dbms", 2,
       [](const View&, const R& c, std::size_t) { return Cell::Name(c.dbms); }},
      {"Requests", kRight, kInTables, "requests", 3,
       [](const View&, const R& c, std::size_t) { return Cell::Count(c.requests); }},
      {"Response time", kRight, kInTables, "total_ms", 4,
       [](const View&, const R& c, std::size_t) { return Cell::Millis(c.totalMicros); }},
      {"From line", kRight, kInTables, nullptr, 0,
       [](const View&, const R& c, std::size_t) { return Cell::Place(c.file, c.line); }},
  };
  return columns;
}

// One row per request rather than per statement, so the same statement can appear several times.
// The rank is the place in the list as the model handed it over.
const std::vector<Column<SlowRequestView, View>>& SlowestColumns() {
  using R = SlowRequestView;
  static const std::vector<Column<R, View>> columns = {
      {"Rank", kRight, kInTables, nullptr, 0,
       [](const View&, const R&, std::size_t rank) { return Rank(rank); }},
      {"Time", kRight, kInTables, "ms", 4,
       [](const View&, const R& r, std::size_t) { return Cell::Millis(r.micros); }},
      {"Line", kRight, kInTables, "line", 1,
       [](const View&, const R& r, std::size_t) { return Cell::Place(r.file, r.line); }},
      {"Address", kLeft, kInTables, "address", 2,
       [](const View&, const R& r, std::size_t) { return Cell::Address(r.address); }},
      {"Title", kLeft, kInTables, "title", 3,
       [](const View&, const R& r, std::size_t) { return Cell::Name(r.title); }},
      {"Statement", kLeft, kInTables, "statement", 5,
       [](const View&, const R& r, std::size_t) {
         // A request can have no statement, and then shows as absent rather than as an empty text.
         return r.hasStatement ? Cell::ShortText(r.statement) : Cell::None();
       }},
  };
  return columns;
}

// One row per latency bucket, where "Up to ms" is the bucket's upper bound. The last two columns
// show the same count in two ways: the bar in the text report, against the fullest bucket, and the
// share on the page, against the sum of the buckets.
const std::vector<Column<LatencyView, View>>& HistogramColumns() {
  using R = LatencyView;
  static const std::vector<Column<R, View>> columns = {
      {"Up to ms", kRight, kInTables, "le_ms", 1,
       [](const View&, const R& b, std::size_t) { return Cell::Millis(b.upperMicros); }},
      {"Count", kRight, kInTables, "count", 2,
       [](const View&, const R& b, std::size_t) { return Cell::Count(b.count); }},
      {"", kLeft, kInText, nullptr, 0,
       [](const View& v, const R& b, std::size_t) { return Cell::Bar(b.count, v.largestBucket); }},
      {"%", kRight, kInPage, nullptr, 0,
       [](const View& v, const R& b, std::size_t) {
         // The whole is timedRequests, the sum of these buckets, and not summary.requests, so the
         // shares of the rows cover the whole histogram.
         return Cell::Share(b.count, v.timedRequests);
       }},
  };
  return columns;
}

}  // namespace qxtrace
