#include "report/diff_json_report.h"

#include <nlohmann/json.hpp>

#include "report/figures.h"
#include "report/safe_text.h"

namespace qxtrace {

namespace {

using Json = nlohmann::ordered_json;

double Millis(std::int64_t micros) { return static_cast<double>(micros) / 1000.0; }
double Millis(std::uint64_t micros) { return static_cast<double>(micros) / 1000.0; }

Json Side(const DiffSideView& side) {
  return {{"input", side.input},
          {"lines", side.lines},
          {"requests", side.requests},
          {"connections", side.connections},
          {"errors", side.errors},
          {"total_ms", Millis(side.totalMicros)},
          {"statements", side.statements}};
}

// Adds a statement's figures, named as in the report's statements.
void AddFigures(const StatementView& s, Json& into) {
  const auto ms = [](std::uint64_t micros) { return Millis(micros); };
  into["count"] = s.figures.count;
  into["total_ms"] = ms(s.figures.totalMicros);
  into["mean_ms"] = ms(s.meanMicros);
  into["p50_ms"] = ms(s.p50Micros);
  into["p95_ms"] = ms(s.p95Micros);
  into["p99_ms"] = ms(s.p99Micros);
  into["max_ms"] = ms(s.figures.maxMicros);
  into["rows"] = s.figures.rows;
  into["affected"] = s.figures.affected;
  into["errors"] = s.figures.errors;
  into["executions"] = s.figures.executions;
}

Json Figures(const StatementView& s) {
  Json figures = Json::object();
  AddFigures(s, figures);
  return figures;
}

Json Statement(const StatementView& s) {
  Json statement = {{"fingerprint", s.fingerprint}, {"example", s.example}};
  AddFigures(s, statement);
  return statement;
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
      const bool hasShare = ChangeTenths(c.beforeValue, c.change, tenths);
      list.push_back({{"fingerprint", c.after->fingerprint},
                      {"before", Figures(*c.before)},
                      {"after", Figures(*c.after)},
                      {"change", IsDuration(ranking.measure) ? Json(Millis(c.change)) : Json(c.change)},
                      {"change_pct", hasShare ? Json(static_cast<double>(tenths) / 10.0) : Json(nullptr)}});
    }
    changes[MeasureKey(ranking.measure)] = std::move(list);
  }
  report["changes"] = std::move(changes);
  Json added = Json::array();
  for (const StatementView* s : view.added) added.push_back(Statement(*s));
  report["new"] = std::move(added);
  Json vanished = Json::array();
  for (const StatementView* s : view.vanished) vanished.push_back(Statement(*s));
  report["vanished"] = std::move(vanished);
  return EscapeUnsafeInJson(report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace qxtrace
