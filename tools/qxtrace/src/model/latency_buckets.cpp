#include "model/latency_buckets.h"

namespace qxtrace {

std::uint64_t LatencyBuckets::UpperBound(int index) {
  static const std::array<std::uint64_t, kBuckets> bounds = [] {
    std::array<std::uint64_t, kBuckets> values{};
    std::uint64_t decade = 1;
    for (int i = 0; i < kBuckets; ++i) {
      static const std::uint64_t kSteps[] = {1, 2, 5};
      values[i] = kSteps[i % 3] * decade;
      if (i % 3 == 2) decade *= 10;
    }
    return values;
  }();
  return bounds[index];
}

void LatencyBuckets::Add(std::uint64_t micros) {
  // Bisection over the bounds: six steps for forty buckets.
  int low = 0;
  int high = kBuckets - 1;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (micros <= UpperBound(middle)) high = middle;
    else low = middle + 1;
  }
  ++counts_[low];
}

void LatencyBuckets::Merge(const LatencyBuckets& other) {
  for (int i = 0; i < kBuckets; ++i) counts_[i] += other.counts_[i];
}

}  // namespace qxtrace
