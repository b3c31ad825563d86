// Requests and driver time along the input, by position: the trace has no
// clock, so the input is cut into even slices of its bytes. The slices
// start one byte wide and double in width (two neighbours added up) when
// the input outgrows them, so memory stays bounded and the input's size
// need not be known beforehand (standard input, .gz): the width is always
// the smallest power of two for which kSlices slices hold the input.
// Each connection has a lane of its own, its requests per slice.
//
// Everything is keyed by byte offset in the whole input, never by line,
// so the timelines of pieces of an input, merged, equal the timeline of
// the whole, whatever the pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qxtrace {

class Timeline {
 public:
  static constexpr std::size_t kSlices = 128;

  struct Slice {
    std::uint64_t requests = 0;
    std::uint64_t micros = 0;
    std::uint64_t errors = 0;
  };

  // Counts a request of `connection` (kNoConnection: none) whose title
  // line starts at byte `offset` of the input.
  void Add(std::uint32_t connection, std::uint64_t offset, std::uint64_t micros, bool failed);
  // Notes that the input reaches `end`, the offset after its last byte.
  void Reach(std::uint64_t end);
  // Adds `other`, a timeline of another part of the same input, whose
  // connection i is this timeline's connection connectionIds[i].
  void Merge(const Timeline& other, const std::vector<std::uint32_t>& connectionIds);

  // Returns the width of a slice, in bytes.
  std::uint64_t SliceBytes() const { return width_; }
  // Returns the offset after the last byte of the input seen.
  std::uint64_t End() const { return end_; }
  // Returns the number of slices from the input's start to End().
  std::size_t SliceCount() const { return static_cast<std::size_t>((end_ + width_ - 1) / width_); }
  // Returns slice `index`: bytes index * SliceBytes() up to the next slice.
  const Slice& SliceAt(std::size_t index) const { return slices_[index]; }
  // Returns the requests of `connection` in slice `index`.
  std::uint64_t LaneCount(std::uint32_t connection, std::size_t index) const;

 private:
  struct Lane {
    std::size_t first = 0;  // the slice of counts[0]
    std::vector<std::uint32_t> counts;
  };

  // Doubles the width until kSlices slices hold `end` bytes.
  void WidenFor(std::uint64_t end);
  // Doubles the width until it is `width`, a power of two.
  void WidenTo(std::uint64_t width);
  void AddToLane(std::uint32_t connection, std::size_t index, std::uint64_t count);

  std::uint64_t width_ = 1;
  unsigned widthBits_ = 0;  // width_ is 2 to this power
  std::uint64_t end_ = 0;
  std::array<Slice, kSlices> slices_{};
  std::vector<Lane> lanes_;  // by connection id
};

}  // namespace qxtrace
