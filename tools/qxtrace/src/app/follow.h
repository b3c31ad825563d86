// qxtrace --follow FILE: reads a trace to its end, then what the host
// appends, and shows where the time goes as it goes: on a terminal a view
// redrawn every second, elsewhere one JSON object a line. At q or Ctrl-C
// (or after --intervals) it writes the report of everything it read.
#pragma once

#include <string>

#include "app/options.h"

namespace qxtrace {

// Follows the one file of `options` until asked to stop, then appends the
// report to `out` and any complaints to `err`. Returns the exit code: 0, 1
// when the file could not be read, 2 for options it does not take.
int RunFollow(const Options& options, std::string& out, std::string& err);

}  // namespace qxtrace
