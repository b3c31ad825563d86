#include "report/timeline_view.h"

#include <algorithm>

#include "model/saturating.h"

namespace qxtrace {

namespace {

// Slices narrower than this hold less than a few lines each: a small input
// would leave most of them empty. Its slices are joined, in twos, fours...,
// until they are this wide.
constexpr std::uint64_t kNarrowestSlice = 1024;

}  // namespace

TimelineView BuildTimelineView(const Model& model, const ReportView& view) {
  const Timeline& timeline = model.Course();
  std::size_t joined = 1;
  while (timeline.SliceBytes() * joined < kNarrowestSlice && joined < Timeline::kSlices)
    joined *= 2;
  TimelineView result;
  result.sliceBytes = timeline.SliceBytes() * joined;
  result.endByte = timeline.End();
  const std::size_t count = timeline.SliceCount();
  for (std::size_t first = 0; first < count; first += joined) {
    SliceView slice;
    for (std::size_t i = first; i < first + joined && i < count; ++i) {
      const Timeline::Slice& part = timeline.SliceAt(i);
      slice.requests += part.requests;
      AddSaturating(slice.micros, part.micros);
      slice.errors += part.errors;
    }
    result.slices.push_back(slice);
  }
  result.connectionCount = view.connectionCount;

  // Lanes read from top to bottom in the order the connections started.
  std::vector<const ConnectionView*> listed;
  for (const ConnectionView& connection : view.connections) listed.push_back(&connection);
  const std::vector<ConnectionStats>& stats = model.Connections();
  std::sort(listed.begin(), listed.end(), [&](const ConnectionView* a, const ConnectionView* b) {
    const ConnectionStats& x = stats[a->id];
    const ConnectionStats& y = stats[b->id];
    if (x.file != y.file) return x.file < y.file;
    if (x.line != y.line) return x.line < y.line;
    return a->id < b->id;
  });
  for (const ConnectionView* connection : listed) {
    LaneView lane;
    lane.address = connection->address;
    lane.dbms = connection->dbms;
    lane.requests = connection->requests;
    for (std::size_t first = 0; first < count; first += joined) {
      std::uint64_t requests = 0;
      for (std::size_t i = first; i < first + joined && i < count; ++i)
        requests += timeline.LaneCount(connection->id, i);
      lane.counts.push_back(requests);
    }
    result.lanes.push_back(std::move(lane));
  }
  return result;
}

}  // namespace qxtrace
