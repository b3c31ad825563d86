#include "input/line_ends.h"

namespace qxtrace {

std::uint64_t CountLineEnds(const char* bytes, std::size_t size) {
  // A count a byte for each of 32 lanes, added up before it can overflow:
  // the compiler makes the inner loop a few vector compares and adds.
  constexpr std::size_t kLanes = 32;
  constexpr std::size_t kRounds = 255;
  std::uint64_t count = 0;
  std::size_t at = 0;
  while (size - at >= kLanes) {
    unsigned char lanes[kLanes] = {};
    std::size_t rounds = (size - at) / kLanes;
    if (rounds > kRounds) rounds = kRounds;
    for (std::size_t round = 0; round < rounds; ++round, at += kLanes) {
      for (std::size_t lane = 0; lane < kLanes; ++lane)
        lanes[lane] += bytes[at + lane] == '\n' ? 1 : 0;
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) count += lanes[lane];
  }
  for (; at < size; ++at) count += bytes[at] == '\n' ? 1 : 0;
  return count;
}

}  // namespace qxtrace
