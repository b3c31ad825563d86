// The latency histogram of the report: log-scaled buckets with the bounds
// 1, 2, 5, 10, 20, 50 ... µs, counting every timed request once.
#pragma once

#include <array>
#include <cstdint>

namespace qxtrace {

class LatencyBuckets {
 public:
  // 1 µs to 10^10 ms in 1-2-5 steps; the last bucket also holds anything
  // longer.
  static constexpr int kBuckets = 40;

  // Counts one duration.
  void Add(std::uint64_t micros);
  // Adds every count of `other`.
  void Merge(const LatencyBuckets& other);
  // Returns the upper bound of bucket `index`, in microseconds: the bucket
  // holds the durations above the previous bound up to and including it.
  static std::uint64_t UpperBound(int index);
  // Returns the count of bucket `index`.
  std::uint64_t CountOf(int index) const { return counts_[index]; }

 private:
  std::array<std::uint64_t, kBuckets> counts_{};
};

}  // namespace qxtrace
