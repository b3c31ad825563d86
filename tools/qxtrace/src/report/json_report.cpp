#include "report/json_report.h"

#include "model/fingerprint.h"
#include "report/json_members.h"
#include "report/report_columns.h"
#include "report/safe_text.h"

namespace qxtrace {

std::string RenderJson(const ReportView& view) {
  Json report;
  Json summary = Json::object();
  for (const SummaryFigure& figure : SummaryFigures()) {
    if (figure.inJson) summary[figure.key] = JsonOf(figure.cell(view));
  }
  // Which rules made the fingerprints, for a reader of stored reports.
  summary["fingerprint_version"] = kFingerprintVersion;
  report["summary"] = std::move(summary);
  report["findings"] = JsonRows(view, view.findings, FindingColumns());

  Json statements = Json::array();
  for (const StatementView& row : view.statements) statements.push_back(StatementJson(view, row));
  report["statements"] = std::move(statements);
  report["commands"] = JsonRows(view, view.commands, CommandColumns());
  report["errors"] = JsonRows(view, view.errors, ErrorColumns());
  report["connections"] = JsonRows(view, view.connections, ConnectionColumns());
  report["slowest"] = JsonRows(view, view.slowest, SlowestColumns());
  report["histogram"] = JsonRows(view, view.histogram, HistogramColumns());

  // Texts are UTF-8 by now; a stray invalid sequence is replaced, never
  // thrown on.
  return EscapeUnsafeInJson(report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace qxtrace
