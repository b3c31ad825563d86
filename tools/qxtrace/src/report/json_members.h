// The members of the JSON reports' objects, from the columns of the
// report's tables (report/report_columns.h).
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

#include "report/report_view.h"
#include "report/table_columns.h"

namespace qxtrace {

using Json = nlohmann::ordered_json;

// Returns a cell as a JSON value: a count as an integer, milliseconds as a
// number (whole microseconds divided by 1000 print with three decimals at
// most), a place as its line, a text as a string, null for none.
Json JsonOf(const Cell& cell);

// Adds the members of a row, of the columns JsonMembers returned.
template <typename Row, typename View>
void AddJsonMembers(const std::vector<const Column<Row, View>*>& members, const View& view,
                    const Row& row, std::size_t rank, Json& into) {
  for (const Column<Row, View>* column : members)
    into[column->jsonKey] = JsonOf(column->cell(view, row, rank));
}

// Returns the objects of a table's rows.
template <typename Row, typename View>
Json JsonRows(const View& view, const std::vector<Row>& rows,
              const std::vector<Column<Row, View>>& columns) {
  const std::vector<const Column<Row, View>*> members = JsonMembers(columns);
  Json list = Json::array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Json object = Json::object();
    AddJsonMembers(members, view, rows[i], i + 1, object);
    list.push_back(std::move(object));
  }
  return list;
}

// Adds a statement's figures, as the report's statements name them.
void AddStatementFigures(const ReportView& view, const StatementView& statement, Json& into);
// Returns a statement as the report lists it: its fingerprint and its
// example, then its figures.
Json StatementJson(const ReportView& view, const StatementView& statement);

}  // namespace qxtrace
