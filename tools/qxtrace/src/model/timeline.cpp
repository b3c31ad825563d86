/*
 * Counts requests into a fixed array of slices and, by connection, into lanes that span just the
 * slices from a connection's first request to its last. Add turns an offset into a slice index by
 * a shift, so Reach must first make the offset fit, folding slices and lanes through WidenFor and
 * WidenTo. Merge brings a copy of the other timeline and this one to a common width, then adds
 * them index by index. Slices and lanes share that one width, so WidenTo halves both together.
 */
#include "model/timeline.h"

#include <limits>

#include "model/saturating.h"

namespace qxtrace {

namespace {

constexpr std::uint32_t kNoLane = 0xFFFFFFFF;  // the model's kNoConnection: a request without one

// A lane's count stops at the largest it can hold rather than wrap.
std::uint32_t Saturated(std::uint64_t sum) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(sum > kMax ? kMax : sum);
}

}  // namespace

void Timeline::Add(std::uint32_t connection, std::uint64_t offset, std::uint64_t micros,
                   bool failed) {
  // Most requests fall in the slices as they are: no widening to look at.
  if (offset >= end_) Reach(offset + 1);
  // The offset is now below width_ * kSlices, so the index stays in the array: at width 4, offset
  // 511 gives 127.
  const std::size_t index = static_cast<std::size_t>(offset >> widthBits_);
  Slice& slice = slices_[index];
  ++slice.requests;
  AddSaturating(slice.micros, micros);
  if (failed) ++slice.errors;
  if (connection == kNoLane) return;
  if (connection < lanes_.size()) {
    Lane& lane = lanes_[connection];
    // An empty lane fails the second test and goes to AddToLane, as does an index outside the
    // lane; the first test keeps the subtraction from wrapping.
    if (index >= lane.first && index - lane.first < lane.counts.size()) {
      std::uint32_t& into = lane.counts[index - lane.first];
      if (into != std::numeric_limits<std::uint32_t>::max()) ++into;
      return;
    }
  }
  AddToLane(connection, index, 1);
}

void Timeline::Reach(std::uint64_t end) {
  if (end <= end_) return;
  end_ = end;
  if (end > width_ * kSlices) WidenFor(end);
}

void Timeline::WidenFor(std::uint64_t end) {
  // From width 1, an end of 300 gives 4: 256 bytes are too few, 512 hold it.
  std::uint64_t width = width_;
  while (width * kSlices < end) width *= 2;
  WidenTo(width);
}

void Timeline::WidenTo(std::uint64_t width) {
  while (width_ < width) {
    // Folding in place works upwards: slice i is written after slices 2i and 2i + 1 are read, and
    // later steps read only higher ones.
    for (std::size_t i = 0; i < kSlices / 2; ++i) {
      const Slice& a = slices_[2 * i];
      const Slice& b = slices_[2 * i + 1];
      Slice sum = a;
      sum.requests += b.requests;
      AddSaturating(sum.micros, b.micros);
      sum.errors += b.errors;
      slices_[i] = sum;
    }
    // The upper half is already summed into the lower and would count twice.
    for (std::size_t i = kSlices / 2; i < kSlices; ++i) slices_[i] = Slice();
    for (Lane& lane : lanes_) {
      // Without counts, the last slice computed below would wrap below zero.
      if (lane.counts.empty()) continue;
      const std::size_t first = lane.first / 2;
      // A lane over slices 3 to 6 becomes 1 to 3: 3 alone, 4 with 5, 6 alone.
      const std::size_t last = (lane.first + lane.counts.size() - 1) / 2;
      std::vector<std::uint32_t> counts(last - first + 1);
      for (std::size_t j = 0; j < lane.counts.size(); ++j) {
        std::uint32_t& into = counts[(lane.first + j) / 2 - first];
        into = Saturated(std::uint64_t(into) + lane.counts[j]);
      }
      lane.first = first;
      lane.counts = std::move(counts);
    }
    width_ *= 2;
    ++widthBits_;
  }
}

void Timeline::AddToLane(std::uint32_t connection, std::size_t index, std::uint64_t count) {
  // Ids skipped over get empty lanes. The reference is taken after this, since resizing can move
  // the lanes.
  if (connection >= lanes_.size()) lanes_.resize(std::size_t(connection) + 1);
  Lane& lane = lanes_[connection];
  if (lane.counts.empty()) {
    lane.first = index;
    lane.counts.assign(1, 0);
  } else if (index < lane.first) {
    // Zeros fill the gap, so counts[0] again belongs to the new first slice.
    lane.counts.insert(lane.counts.begin(), lane.first - index, 0);
    lane.first = index;
  } else if (index >= lane.first + lane.counts.size()) {
    lane.counts.resize(index - lane.first + 1, 0);
  }
  std::uint32_t& into = lane.counts[index - lane.first];
  into = Saturated(std::uint64_t(into) + count);
}

void Timeline::Merge(const Timeline& other, const std::vector<std::uint32_t>& connectionIds) {
  // Both to the width that holds the longer of the two.
  Timeline theirs = other;
  std::uint64_t width = width_ > theirs.width_ ? width_ : theirs.width_;
  const std::uint64_t end = end_ > theirs.end_ ? end_ : theirs.end_;
  while (width * kSlices < end) width *= 2;
  WidenTo(width);
  theirs.WidenTo(width);
  end_ = end;
  for (std::size_t i = 0; i < kSlices; ++i) {
    slices_[i].requests += theirs.slices_[i].requests;
    AddSaturating(slices_[i].micros, theirs.slices_[i].micros);
    slices_[i].errors += theirs.slices_[i].errors;
  }
  // Lanes without an entry in connectionIds are left out.
  for (std::size_t c = 0; c < theirs.lanes_.size() && c < connectionIds.size(); ++c) {
    const Lane& lane = theirs.lanes_[c];
    for (std::size_t j = 0; j < lane.counts.size(); ++j) {
      if (lane.counts[j] != 0) AddToLane(connectionIds[c], lane.first + j, lane.counts[j]);
    }
  }
}

std::uint64_t Timeline::LaneCount(std::uint32_t connection, std::size_t index) const {
  if (connection >= lanes_.size()) return 0;
  const Lane& lane = lanes_[connection];
  if (index < lane.first || index >= lane.first + lane.counts.size()) return 0;
  return lane.counts[index - lane.first];
}

}  // namespace qxtrace
