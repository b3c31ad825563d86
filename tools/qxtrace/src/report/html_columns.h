// The page's tables from the columns of the report's tables
// (report/report_columns.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/html_table.h"
#include "report/table_columns.h"

namespace qxtrace {

// Returns a cell as the page shows it: figures grouped by three, with their
// exact value to sort by; a share with its bar; texts escaped, a
// statement's or an error's folded.
HtmlCell HtmlCellOf(const Cell& cell);

// Adds the columns the page shows.
template <typename Row, typename View>
void AddHtmlColumns(HtmlTable& table, const std::vector<Column<Row, View>>& columns) {
  for (const Column<Row, View>& column : columns) {
    if (column.shown & kInPage) table.AddColumn(column.heading, column.right);
  }
}

// Returns the cells of a row, of the columns the page shows.
template <typename Row, typename View>
std::vector<HtmlCell> HtmlCells(const View& view, const Row& row, std::size_t rank,
                                const std::vector<Column<Row, View>>& columns) {
  std::vector<HtmlCell> cells;
  for (const Column<Row, View>& column : columns) {
    if (column.shown & kInPage) cells.push_back(HtmlCellOf(column.cell(view, row, rank)));
  }
  return cells;
}

// Returns the table `id` of a section's rows.
template <typename Row, typename View>
HtmlTable HtmlTableOf(const std::string& id, const std::string& caption, const View& view,
                      const std::vector<Row>& rows, const std::vector<Column<Row, View>>& columns) {
  HtmlTable table(id, caption);
  AddHtmlColumns(table, columns);
  for (std::size_t i = 0; i < rows.size(); ++i)
    table.AddRow(HtmlCells(view, rows[i], i + 1, columns));
  return table;
}

}  // namespace qxtrace
