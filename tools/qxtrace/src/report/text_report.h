// The report for a terminal, the default.
#pragma once

#include <string>

#include "report/report_view.h"

namespace qxtrace {

// Returns the text report.
std::string RenderText(const ReportView& view);

}  // namespace qxtrace
