// The report as one self-contained HTML page: the sections of the text
// report with their charts, inline; no network, nothing outside the page,
// readable with scripts off (where they run, tables sort by any column).
#pragma once

#include <string>
#include <vector>

#include "report/report_view.h"
#include "report/timeline_view.h"

namespace qxtrace {

// What the page says of its run besides the model.
struct PageContext {
  std::vector<std::string> files;  // the inputs as named
  std::string filters;             // the selection's options as given, or empty
};

// Returns the page.
std::string RenderHtml(const ReportView& view, const TimelineView& timeline,
                       const PageContext& context);

// Returns the start of a page titled `title` (escaped here), its style and
// policy included, up to the opening of its content; PageEnd() closes it.
// Other pages of the tool share them.
std::string PageStart(const std::string& title);
std::string PageEnd();

}  // namespace qxtrace
