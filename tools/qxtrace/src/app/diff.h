// qxtrace diff BEFORE AFTER: did it help? Reads two traces and compares
// their statements by fingerprint.
#pragma once

#include <string>

#include "app/options.h"

namespace qxtrace {

// Reads the two inputs of `options` and appends the comparison to `out`
// (text, --json, or the page of --html) and any complaints to `err`.
// Returns the exit code: 0; 1 when an input could not be read (nothing is
// compared when one cannot be opened) or the page not written; 2 for an
// option diff does not take.
int RunDiff(const Options& options, std::string& out, std::string& err);

}  // namespace qxtrace
