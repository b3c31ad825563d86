// The page's charts, as inline SVG. Every bar carries its value in a
// data-v attribute (microseconds for times, else a count) and is drawn in
// proportion to it, from zero.
#pragma once

#include <cstdint>
#include <string>

#include "report/report_view.h"
#include "report/timeline_view.h"

namespace qxtrace {

// Returns the chart of the top statements' total time, one bar each.
std::string TopStatementsChart(const ReportView& view);
// Returns the latency histogram: a column for each log-scaled bucket.
std::string LatencyChart(const ReportView& view);
// Returns requests, driver time and errors along the input, a column for
// each slice.
std::string CourseChart(const TimelineView& timeline);
// Returns each listed connection's requests along the input, a lane each.
std::string LanesChart(const TimelineView& timeline);
// Returns a small bar of `part` in `whole`, for a table cell.
std::string ShareBar(std::uint64_t part, std::uint64_t whole);

// Returns a byte count for a reader: "512 B", "1.5 KiB", "2.25 MiB".
std::string FormatBytes(std::uint64_t bytes);
// Returns a latency bound in its natural unit: "50 µs", "2 ms", "10 s".
std::string FormatBound(std::uint64_t micros);

}  // namespace qxtrace
