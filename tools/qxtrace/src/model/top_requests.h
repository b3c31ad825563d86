// The slowest single requests: the N longest, ties going to the one earlier
// in the input (by file, line, and place on the line), so the list never
// depends on the order of merging.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/titles.h"

namespace qxtrace {

struct SlowRequest {
  std::uint64_t micros = 0;
  std::uint32_t file = 0;
  std::uint64_t line = 0;
  std::uint32_t ordinal = 0;  // among the requests opened on its line
  std::uint32_t connection = 0;
  TitleId title = kNoTitle;
  std::uint32_t statement = 0xFFFFFFFF;  // none
};

class TopRequests {
 public:
  explicit TopRequests(std::size_t capacity) : capacity_(capacity) {}
  // Keeps `request` if it is among the N slowest so far.
  void Offer(const SlowRequest& request) {
    if (MayKeep(request.micros)) Keep(request);
  }
  // Returns false when a request that took `micros` cannot be among the N
  // slowest so far: most requests are faster than the slowest kept.
  bool MayKeep(std::uint64_t micros) const {
    return heap_.size() < capacity_ || (capacity_ != 0 && micros >= heap_.front().micros);
  }
  // Offers every request `other` kept.
  void Merge(const TopRequests& other);
  // Adds `delta` to the line of every request kept: their order stays.
  void ShiftLines(std::uint64_t delta) {
    for (SlowRequest& request : heap_) request.line += delta;
  }
  // Returns the kept requests, slowest first.
  std::vector<SlowRequest> Sorted() const;
  // Returns how many it keeps.
  std::size_t Capacity() const { return capacity_; }
  // Returns true when `a` ranks before `b`.
  static bool RanksBefore(const SlowRequest& a, const SlowRequest& b);

 private:
  void Keep(const SlowRequest& request);

  std::size_t capacity_;
  std::vector<SlowRequest> heap_;  // the weakest kept request on top
};

}  // namespace qxtrace
