// The report as one JSON object; its schema is in the tool's README.
#pragma once

#include <string>

#include "report/report_view.h"

namespace qxtrace {

// Returns the JSON report, ending with a line break.
std::string RenderJson(const ReportView& view);

}  // namespace qxtrace
