/*
 * Maps table cells to JSON values by their kind, and builds a statement's object from its two
 * texts and the cells of the statement columns.
 */
#include "report/json_members.h"

#include <string>

#include "report/report_columns.h"

namespace qxtrace {

Json JsonOf(const Cell& cell) {
  // Tested before the kind, so an absent figure becomes null, not 0.
  if (!cell.present) return Json(nullptr);
  switch (cell.kind) {
    case Cell::kCount:
      return cell.isSigned ? Json(cell.Signed()) : Json(cell.number);
    case Cell::kMillis:
      return Json(static_cast<double>(cell.number) / 1000.0);
    case Cell::kShare:
    case Cell::kBar:
    case Cell::kPlace:
      return Json(cell.number);
    case Cell::kChange:
    case Cell::kChangeMillis:
    case Cell::kChangeShare:
      return Json(cell.Change().Narrowed());
    case Cell::kName:
    case Cell::kAddress:
    case Cell::kText:
    case Cell::kShortText:
      return Json(std::string(cell.text));
  }
  return Json(nullptr);
}

void AddStatementFigures(const ReportView& view, const StatementView& statement, Json& into) {
  // The rank is 0 because a statement's object has no place in a list here; JsonRows counts from
  // 1.
  AddJsonMembers(JsonMembers(StatementColumns()), view, statement, 0, into);
}

// Json keeps insertion order, so the order of these assignments is the order in the output.
Json StatementJson(const ReportView& view, const StatementView& statement) {
  Json object = Json::object();
  object["fingerprint"] = statement.fingerprint;
  object["example"] = statement.example;
  AddStatementFigures(view, statement, object);
  return object;
}

}  // namespace qxtrace
