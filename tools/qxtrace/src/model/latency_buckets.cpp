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
  // The bucket is the number of bounds below the duration: a bisection of
  // six steps over the bounds padded to 64, without branches to mispredict.
  static const std::array<std::uint64_t, 64> padded = [] {
    std::array<std::uint64_t, 64> values{};
    for (int i = 0; i < 64; ++i) values[i] = i < kBuckets ? UpperBound(i) : ~std::uint64_t(0);
    return values;
  }();
  std::size_t below = 0;
  for (std::size_t step = 32; step > 0; step >>= 1)
    below += padded[below + step - 1] < micros ? step : 0;
  ++counts_[below < kBuckets ? below : kBuckets - 1];
}

void LatencyBuckets::Merge(const LatencyBuckets& other) {
  for (int i = 0; i < kBuckets; ++i) counts_[i] += other.counts_[i];
}

}  // namespace qxtrace
