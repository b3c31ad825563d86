/*
 * Writes a finished DiffView as one JSON document: both sides' figures, one list of changed
 * statements for each ranking, then the statements and findings that only one side has. The view
 * has already matched, ranked and cut the lists, so this code keeps their order and only converts.
 * Times are held in microseconds and leave as milliseconds. Each statement is written with the
 * report it was taken from, before or after, because its figures are worked out against that
 * report.
 */
#include "report/diff_json_report.h"

#include "report/diff_columns.h"
#include "report/figures.h"
#include "report/json_members.h"
#include "report/report_columns.h"
#include "report/safe_text.h"

namespace qxtrace {

namespace {

// Signed for changes, which may be negative, and unsigned for plain figures; 1250 becomes 1.25.
double Millis(std::int64_t micros) { return static_cast<double>(micros) / 1000.0; }
double Millis(std::uint64_t micros) { return static_cast<double>(micros) / 1000.0; }

Json Side(const DiffSideView& side) {
  Json object = Json::object();
  object["input"] = side.input;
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
      std::int64_t tenths = 0;
      // Without a share, when the earlier value is 0, change_pct is null rather than a misleading
      // 0; 249 tenths is written as 24.9.
      const bool hasShare = ChangeTenths(c.beforeValue, c.change, tenths);
      list.push_back(
          {{"fingerprint", c.after->fingerprint},
           {"before", Figures(view.before, *c.before)},
           {"after", Figures(view.after, *c.after)},
           {"change", IsDuration(ranking.measure) ? Json(Millis(c.change)) : Json(c.change)},
           {"change_pct", hasShare ? Json(static_cast<double>(tenths) / 10.0) : Json(nullptr)}});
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
  // The replace handler puts a substitute character for invalid UTF-8, where the default would
  // throw and lose the whole report.
  return EscapeUnsafeInJson(report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace qxtrace
