/*
 * Builds, once each, the static lists that the diff's renderers walk: the figures of a whole input
 * and the columns of three tables. A column's function takes the table's view, one row and the
 * row's rank, and returns a typed cell. The summary's functions fetch both sides through a
 * DiffFigure's getter, a ranking's read values already worked out in a StatementChange, and those
 * for one input's statements read the StatementView itself.
 */
#include "report/diff_columns.h"

#include "report/figures.h"

namespace qxtrace {

namespace {

// Names for the flag that each column gives second, so that the tables below show no bare true or
// false.
constexpr bool kLeft = false;
constexpr bool kRight = true;

// A figure of one side, or a ranked figure: a duration or a count, as the
// report writes it.
Cell Figure(std::uint64_t value, bool duration) {
  // Millis is given the raw microseconds; nothing is divided here.
  return duration ? Cell::Millis(value) : Cell::Count(value);
}

// Both sides go through the same getter, so a row cannot set two different figures against each
// other.
std::uint64_t Before(const DiffView& view, const DiffFigure& figure) {
  return figure.value(view.beforeSide);
}
std::uint64_t After(const DiffView& view, const DiffFigure& figure) {
  return figure.value(view.afterSide);
}
Difference ChangeOf(const DiffView& view, const DiffFigure& figure) {
  return DifferenceOf(Before(view, figure), After(view, figure));
}

}  // namespace

const std::vector<DiffFigure>& DiffFigures() {
  using S = DiffSideView;
  // The lambdas capture nothing, which lets them convert to DiffFigure's plain function pointer.
  // The two flags are independent: errors are judged without being a duration. The order here is
  // the order of the summary's rows.
  static const std::vector<DiffFigure> figures = {
      {"Lines", "lines", false, false, [](const S& s) { return s.lines; }},
      {"Requests", "requests", false, false, [](const S& s) { return s.requests; }},
      {"Connections", "connections", false, false, [](const S& s) { return s.connections; }},
      {"Errors", "errors", false, true, [](const S& s) { return s.errors; }},
      {"Driver time (ms)", "total_ms", true, true, [](const S& s) { return s.totalMicros; }},
      {"Statements", "statements", false, false, [](const S& s) { return s.statements; }},
  };
  return figures;
}

const std::vector<Column<DiffFigure, DiffView>>& DiffSummaryColumns() {
  using R = DiffFigure;
  using V = DiffView;
  // A row holds only a getter and no values, so each cell fetches its figures from the view's two
  // sides again.
  static const std::vector<Column<R, V>> columns = {
      {"", kLeft, kInTables, nullptr, 0,
       [](const V&, const R& f, std::size_t) { return Cell::Name(f.label); }},
      {"Before", kRight, kInTables, nullptr, 0,
       [](const V& v, const R& f, std::size_t) { return Figure(Before(v, f), f.duration); }},
      {"After", kRight, kInTables, nullptr, 0,
       [](const V& v, const R& f, std::size_t) { return Figure(After(v, f), f.duration); }},
      {"Change", kRight, kInTables, nullptr, 0,
       [](const V& v, const R& f, std::size_t) {
         return Cell::Change(ChangeOf(v, f), f.duration, f.judged);
       }},
      {"%", kRight, kInTables, nullptr, 0,
       [](const V& v, const R& f, std::size_t) {
         // The share is of the value before: 200 to 250 is a change of 50 on a base of 200.
         return Cell::ChangeShare(Before(v, f), ChangeOf(v, f));
       }},
  };
  return columns;
}

// One list of columns serves all the rankings: the values in the row are already those of the
// ranked measure, and the measure in the view decides their unit.
const std::vector<Column<StatementChange, DiffRanking>>& ChangeColumns() {
  using R = StatementChange;
  using V = DiffRanking;
  // A longer time is worse; more calls or rows are neither.
  static const std::vector<Column<R, V>> columns = {
      {"Rank", kRight, kInTables, nullptr, 0,
       [](const V&, const R&, std::size_t rank) { return Cell::Count(rank); }},
      {"Before", kRight, kInTables, nullptr, 0,
       [](const V& v, const R& c, std::size_t) {
         return Figure(c.beforeValue, IsDuration(v.measure));
       }},
      {"After", kRight, kInTables, nullptr, 0,
       [](const V& v, const R& c, std::size_t) {
         return Figure(c.afterValue, IsDuration(v.measure));
       }},
      {"Change", kRight, kInTables, nullptr, 0,
       [](const V& v, const R& c, std::size_t) {
         // IsDuration answers two questions here, the unit and whether the change is judged.
         return Cell::Change(c.change, IsDuration(v.measure), IsDuration(v.measure));
       }},
      {"%", kRight, kInTables, nullptr, 0,
       [](const V&, const R& c, std::size_t) {
         return Cell::ChangeShare(c.beforeValue, c.change);
       }},
      {"Statement", kLeft, kInTables, nullptr, 0,
       [](const V&, const R& c, std::size_t) { return Cell::Text(c.after->fingerprint); }},
  };
  return columns;
}

// Rows are pointers into a report's statements, so that report has to outlive the rendering. The
// statement's text must stay the last column: the HTML page appends the example to the last cell
// of each row.
const std::vector<Column<const StatementView*, DiffView>>& OnlyColumns() {
  using R = const StatementView*;
  using V = DiffView;
  static const std::vector<Column<R, V>> columns = {
      {"Rank", kRight, kInTables, nullptr, 0,
       [](const V&, const R&, std::size_t rank) { return Cell::Count(rank); }},
      {"Response time", kRight, kInTables, nullptr, 0,
       [](const V&, const R& s, std::size_t) { return Cell::Millis(s->figures.totalMicros); }},
      {"Calls", kRight, kInTables, nullptr, 0,
       [](const V&, const R& s, std::size_t) { return Cell::Count(s->figures.count); }},
      {"R/Call", kRight, kInTables, nullptr, 0,
       [](const V&, const R& s, std::size_t) { return Cell::Millis(s->meanMicros); }},
      {"Rows", kRight, kInTables, nullptr, 0,
       [](const V&, const R& s, std::size_t) { return Cell::Count(s->figures.rows); }},
      {"Statement", kLeft, kInTables, nullptr, 0,
       [](const V&, const R& s, std::size_t) { return Cell::Text(s->fingerprint); }},
  };
  return columns;
}

}  // namespace qxtrace
