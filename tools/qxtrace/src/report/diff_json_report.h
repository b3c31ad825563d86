// The comparison of two traces as one JSON object; its schema is in the
// tool's README.
#pragma once

#include <string>

#include "report/diff_view.h"

namespace qxtrace {

// Returns the JSON report of the comparison, ending with a line break.
std::string RenderDiffJson(const DiffView& view);

}  // namespace qxtrace
