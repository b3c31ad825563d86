// The timeline by position, as the page draws it: the slices of the input
// from its first byte to its last, and the lanes of the connections the
// report lists, in the order they started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "report/report_view.h"

namespace qxtrace {

struct SliceView {
  std::uint64_t requests = 0;
  std::uint64_t micros = 0;
  std::uint64_t errors = 0;
};

struct LaneView {
  std::string address;
  std::string dbms;
  std::uint64_t requests = 0;         // all of the connection's selected requests
  std::vector<std::uint64_t> counts;  // its requests in each slice
};

struct TimelineView {
  std::uint64_t sliceBytes = 1;
  std::uint64_t endByte = 0;  // the input's size
  std::vector<SliceView> slices;
  std::vector<LaneView> lanes;
  std::size_t connectionCount = 0;  // with a selected request, lanes or not
};

// Returns the timeline of `model`, with a lane for each connection that
// `view` lists.
TimelineView BuildTimelineView(const Model& model, const ReportView& view);

}  // namespace qxtrace
