// The comparison of two traces as one self-contained HTML page, in the
// style of the report's page.
#pragma once

#include <string>

#include "report/diff_view.h"

namespace qxtrace {

// Returns the page of the comparison.
std::string RenderDiffHtml(const DiffView& view);

}  // namespace qxtrace
