// What qxtrace --follow shows at the end of each interval: the figures of
// the interval and of everything since the start, beside the report's view
// of what was read so far. On a terminal, a screen that fits its window;
// elsewhere one JSON object a line (the schema is in the README).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/report_view.h"

namespace qxtrace {

struct FollowFigures {
  std::string file;            // as the command line names it
  std::uint64_t interval = 0;  // its number, from 1
  double seconds = 0;          // since the start
  double intervalSeconds = 0;
  std::uint64_t readings = 1;  // the file read from its start again after each change
  bool restarted = false;      // it changed in this interval
  std::string notice;          // what the latest change was, or empty
  std::uint64_t bytes = 0;     // read in all readings
  // Since the start, and in the interval.
  std::uint64_t requests = 0;
  std::uint64_t micros = 0;
  std::uint64_t errors = 0;
  std::uint64_t intervalRequests = 0;
  std::uint64_t intervalMicros = 0;
  std::uint64_t intervalErrors = 0;
};

// Returns the screen's lines: at most `rows`, each at most `columns`
// characters wide (a wide character counts two), made safe for a terminal.
std::vector<std::string> FollowScreen(const FollowFigures& figures, const ReportView& view,
                                      int columns, int rows);

// Returns one interval as a JSON object on one line, with its LF.
std::string FollowJsonLine(const FollowFigures& figures, const ReportView& view);
// Returns the report of everything read as the last JSON line: {"report": ...}.
std::string FollowReportLine(const ReportView& view);

// Returns `text` cut to `columns` terminal columns, with "…" where it was cut.
std::string CutToColumns(const std::string& text, std::size_t columns);

}  // namespace qxtrace
