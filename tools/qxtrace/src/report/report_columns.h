// The tables of the report's sections, each column named once: the text
// report, the JSON report and the page iterate them (report/table_columns.h).
#pragma once

#include <vector>

#include "report/report_view.h"
#include "report/table_columns.h"

namespace qxtrace {

// A figure of the summary: a line of the text report, a member of the
// JSON's summary, a tile of the page.
struct SummaryFigure {
  const char* label;
  const char* key;  // of its JSON member and its tile
  bool inText;
  bool inJson;
  int tilePlace;  // its place among the page's tiles, which put the requests' figures first
  bool quiet;     // of the input rather than of its requests
  bool warns;     // a sign of damage when not 0
  Cell (*cell)(const ReportView& view);
};

// In the order of the text report and the JSON.
const std::vector<SummaryFigure>& SummaryFigures();

// A finding's advice stands under the table in the text report.
const std::vector<Column<FindingView, ReportView>>& FindingColumns();
// A statement's texts, its fingerprint and example, stand apart: under the
// table in the text report, in a row's detail on the page, and as the
// first members of its JSON object.
const std::vector<Column<StatementView, ReportView>>& StatementColumns();
const std::vector<Column<CommandView, ReportView>>& CommandColumns();
const std::vector<Column<ErrorView, ReportView>>& ErrorColumns();
const std::vector<Column<ConnectionView, ReportView>>& ConnectionColumns();
const std::vector<Column<SlowRequestView, ReportView>>& SlowestColumns();
const std::vector<Column<LatencyView, ReportView>>& HistogramColumns();

}  // namespace qxtrace
