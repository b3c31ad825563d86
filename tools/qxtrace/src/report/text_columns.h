// The text report's tables from the columns of the report's tables
// (report/table_columns.h).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "report/table_columns.h"
#include "report/text_table.h"

namespace qxtrace {

// Appends the table of `rows`, of the columns the text report shows,
// indented by two blanks.
template <typename Row, typename View>
void RenderTextTable(const View& view, const std::vector<Row>& rows,
                     const std::vector<Column<Row, View>>& columns, std::string& out) {
  TextTable table;
  for (const Column<Row, View>& column : columns) {
    if (column.shown & kInText)
      table.AddColumn(column.heading, column.right ? TextTable::kRight : TextTable::kLeft);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> cells;
    for (const Column<Row, View>& column : columns) {
      if (column.shown & kInText) cells.push_back(PlainText(column.cell(view, rows[i], i + 1)));
    }
    table.AddRow(std::move(cells));
  }
  table.Render(out, 2);
}

}  // namespace qxtrace
