#include "report/timeline_view.h"

#include <algorithm>

namespace qxtrace {

TimelineView BuildTimelineView(const Model& model, const ReportView& view) {
  const Timeline& timeline = model.Course();
  TimelineView result;
  result.sliceBytes = timeline.SliceBytes();
  result.endByte = timeline.End();
  for (std::size_t i = 0; i < timeline.SliceCount(); ++i) {
    const Timeline::Slice& slice = timeline.SliceAt(i);
    result.slices.push_back({slice.requests, slice.micros, slice.errors});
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
    for (std::size_t i = 0; i < result.slices.size(); ++i) lane.counts.push_back(timeline.LaneCount(connection->id, i));
    result.lanes.push_back(std::move(lane));
  }
  return result;
}

}  // namespace qxtrace
