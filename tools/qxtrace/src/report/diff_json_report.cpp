/*
 * Turns a DiffView into one JSON object: the totals of both sides, the matched count, a list of
 * changes for each measure, then the statements and findings of one side only. Figures are written
 * as numbers, with durations in milliseconds. Each statement or finding is rendered against the
 * report it belongs to, view.before or view.after. The lists hold what the view kept, so their
 * lengths are not totals.
 */
#include "report/diff_json_report.h"

#include "report/diff_columns.h"
#include "report/figures.h"
#include "report/json_members.h"
#include "report/report_columns.h"
#include "report/safe_text.h"

namespace qxtrace {

namespace {

double Millis(std::uint64_t micros) { return static_cast<double>(micros) / 1000.0; }
// A change as a JSON number: a count exactly (narrowed only past what a
// signed 64-bit value holds), a duration in milliseconds.
Json ChangeJson(const Difference& change, bool millis) {
  if (millis) return Json((change.negative ? -1.0 : 1.0) * Millis(change.size));
  // Growth keeps the unsigned type and with it the full 64-bit range; only a drop needs a signed
  // one.
  return change.negative ? Json(change.Narrowed()) : Json(change.size);
}

Json Side(const DiffSideView& side) {
  Json object = Json::object();
  object["input"] = side.input;
  // Members follow DiffFigures, so a figure added there shows up on both sides here.
  for (const DiffFigure& figure : DiffFigures()) {
    const std::uint64_t value = figure.value(side);
    object[figure.key] = figure.duration ? Json(Millis(value)) : Json(value);
  }
  return object;
}

// A statement's figures, named as in the report's statements.
Json Figures(const ReportView& view, const StatementView& s) {
  Json figures = Json::object();
  AddStatementFigures(view, s, figures);
  return figures;
}

}  // namespace

std::string RenderDiffJson(const DiffView& view) {
  Json report;
  report["before"] = Side(view.beforeSide);
  report["after"] = Side(view.afterSide);
  report["matched"] = view.matched;
  Json changes = Json::object();
  for (const DiffRanking& ranking : view.rankings) {
    Json list = Json::array();
    for (const StatementChange& c : ranking.changes) {
      Difference tenths;
      // `tenths` is filled only when there is a share, so change_pct checks the flag first. From
      // 200 to 250 gives 250 tenths, written as 25.0; a before of 0 gives null.
      const bool hasShare = ChangeTenths(c.beforeValue, c.change, tenths);
      // Every inner pair starts with a string, which is what makes the library read the list as an
      // object and not as an array.
      list.push_back({{"fingerprint", c.after->fingerprint},
                      {"before", Figures(view.before, *c.before)},
                      {"after", Figures(view.after, *c.after)},
                      {"change", ChangeJson(c.change, IsDuration(ranking.measure))},
                      {"change_pct", hasShare ? Json((tenths.negative ? -1.0 : 1.0) *
                                                     static_cast<double>(tenths.size) / 10.0)
                                              : Json(nullptr)}});
    }
    changes[MeasureKey(ranking.measure)] = std::move(list);
  }
  report["changes"] = std::move(changes);
  Json added = Json::array();
  for (const StatementView* s : view.added) added.push_back(StatementJson(view.after, *s));
  report["new"] = std::move(added);
  Json vanished = Json::array();
  for (const StatementView* s : view.vanished) vanished.push_back(StatementJson(view.before, *s));
  report["vanished"] = std::move(vanished);
  report["findings"] = {{"appeared", JsonRows(view.after, view.appeared, FindingColumns())},
                        {"went_away", JsonRows(view.before, view.wentAway, FindingColumns())}};
  // With the replace handler, invalid UTF-8 becomes U+FFFD where dump would otherwise throw. The
  // escaping works on the finished text, so it has to come after the dump.
  return EscapeUnsafeInJson(report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace qxtrace
