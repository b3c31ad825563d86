// The tables of qxtrace --follow, each column named once: the report's own
// columns (report/report_columns.h) wherever the screen or its JSON lines
// show the same figure, the screen's shorter heading beside, and the few
// the report has not (the newest error's place, a statement's fingerprint).
#pragma once

#include <vector>

#include "report/report_columns.h"
#include "report/report_view.h"

namespace qxtrace {

// The screen's tables; a text cell is cut to the window's width.
const std::vector<Column<StatementView, ReportView>>& FollowStatementColumns();
const std::vector<Column<CommandView, ReportView>>& FollowCommandColumns();
const std::vector<Column<ErrorView, ReportView>>& FollowErrorColumns();
const std::vector<Column<FindingView, ReportView>>& FollowFindingColumns();

// The figures of a statement in a JSON line, after its fingerprint: the
// report's members of the same names.
const std::vector<const Column<StatementView, ReportView>*>& FollowStatementMembers();

}  // namespace qxtrace
