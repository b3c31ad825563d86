// The tables of the diff's sections, each column named once: its text
// report, its JSON report and its page iterate them
// (report/table_columns.h).
#pragma once

#include <cstdint>
#include <vector>

#include "report/diff_view.h"
#include "report/table_columns.h"

namespace qxtrace {

// A figure of each input's whole: a row of the summary's table, a member
// of each side's JSON object.
struct DiffFigure {
  const char* label;
  const char* key;
  bool duration;  // in microseconds
  bool judged;    // more is worse: the page colours its change
  std::uint64_t (*value)(const DiffSideView& side);
};

const std::vector<DiffFigure>& DiffFigures();
// The summary's table, a figure a row: before, after and the change.
const std::vector<Column<DiffFigure, DiffView>>& DiffSummaryColumns();
// A ranking's table of the statements whose figure changed.
const std::vector<Column<StatementChange, DiffRanking>>& ChangeColumns();
// The table of the statements of one input only.
const std::vector<Column<const StatementView*, DiffView>>& OnlyColumns();

}  // namespace qxtrace
