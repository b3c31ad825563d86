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

namespace {

// For each bit length of a duration, the buckets whose bound is below the
// shortest duration of that length, and the one bound among the lengths'
// durations, if any: the bounds grow at least twofold, so no two stand
// between one power of two and the next.
struct BucketsByLength {
  std::array<std::uint8_t, 65> below{};
  std::array<std::uint64_t, 65> bound{};
  BucketsByLength() {
    for (int length = 0; length <= 64; ++length) {
      const std::uint64_t shortest = length == 0 ? 0 : std::uint64_t(1) << (length - 1);
      const std::uint64_t longest = length == 0 ? 0 : (shortest - 1) * 2 + 1;
      int count = 0;
      bound[length] = ~std::uint64_t(0);
      for (int i = 0; i < LatencyBuckets::kBuckets; ++i) {
        const std::uint64_t upper = LatencyBuckets::UpperBound(i);
        if (upper < shortest) ++count;
        if (upper >= shortest && upper < longest) bound[length] = upper;
      }
      below[length] = static_cast<std::uint8_t>(count);
    }
  }
};

int BitLength(std::uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
  return value == 0 ? 0 : 64 - __builtin_clzll(value);
#else
  int length = 0;
  while (value != 0) {
    value >>= 1;
    ++length;
  }
  return length;
#endif
}

}  // namespace

void LatencyBuckets::Add(std::uint64_t micros) {
  // The bucket is the number of bounds below the duration: those below
  // its power of two, and the one within it if the duration is above it.
  static const BucketsByLength lengths;
  const int length = BitLength(micros);
  const std::size_t below = lengths.below[length] + (micros > lengths.bound[length] ? 1 : 0);
  ++counts_[below < kBuckets ? below : kBuckets - 1];
}

void LatencyBuckets::Merge(const LatencyBuckets& other) {
  for (int i = 0; i < kBuckets; ++i) counts_[i] += other.counts_[i];
}

}  // namespace qxtrace
