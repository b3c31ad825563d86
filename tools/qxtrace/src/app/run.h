// One run of qxtrace: read the inputs, build the model, render the report.
#pragma once

#include <string>

#include "app/options.h"
#include "app/read_input.h"
#include "model/selection.h"

namespace qxtrace {

// Reads the inputs of `options` and appends the report to `out` and any
// complaints to `err`. Returns the exit code: 0, 1 when an input could not
// be read (the report covers the others), 2 for a bad filter.
// With diff, the comparison of two traces instead (see RunDiff).
// `hooks`, for tests, say how to read the inputs in pieces.
int RunReport(const Options& options, std::string& out, std::string& err,
              const ReadingHooks* hooks = nullptr);

// Fills `selection` from the filters of `options`. Returns false, with the
// complaint in `err`, for a filter that names nothing.
bool BuildSelection(const Options& options, Selection& selection, std::string& err);

}  // namespace qxtrace
