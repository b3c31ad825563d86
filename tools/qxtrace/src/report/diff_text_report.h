// The comparison of two traces for a terminal, the default of diff.
#pragma once

#include <string>

#include "report/diff_view.h"

namespace qxtrace {

// Returns the text report of the comparison.
std::string RenderDiffText(const DiffView& view);

}  // namespace qxtrace
