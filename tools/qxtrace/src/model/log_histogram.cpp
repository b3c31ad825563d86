/*
 * Counts durations in buckets whose numbers grow with the value, and reads percentiles back from
 * the counts. Durations pass from wait_ through CountOne into count_, min_ and max_, and into
 * counts_ only once a second bucket is needed; until then first_ and count_ say everything. Merge
 * and Percentile both have to take in what still waits.
 */
#include "model/log_histogram.h"

#include "model/saturating.h"

namespace qxtrace {

namespace {

constexpr unsigned kSubBits = 6;
constexpr std::uint64_t kExactBelow = 1u << kSubBits;

// For a value that is not 0.
unsigned HighestBit(std::uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
  return 63u - static_cast<unsigned>(__builtin_clzll(value));
#else
  unsigned bit = 0;
  while (value >>= 1) ++bit;
  return bit;
#endif
}

}  // namespace

std::uint32_t LogHistogram::BucketOf(std::uint64_t micros) {
  if (micros < kExactBelow) return static_cast<std::uint32_t>(micros);
  const unsigned exponent = HighestBit(micros);
  // Keeps the six bits below the highest one. For 1000 the highest bit is 9, 1000 >> 3 is 125 and
  // sub is 61, so the bucket is 64 + 3 * 64 + 61 = 317; BucketStart(317) gives (64 + 61) << 3 =
  // 1000 again.
  const std::uint64_t sub = (micros >> (exponent - kSubBits)) & (kExactBelow - 1);
  return static_cast<std::uint32_t>(kExactBelow + (exponent - kSubBits) * kExactBelow + sub);
}

std::uint64_t LogHistogram::BucketStart(std::uint32_t bucket) {
  if (bucket < kExactBelow) return bucket;
  const unsigned exponent = (bucket - kExactBelow) / kExactBelow + kSubBits;
  const std::uint64_t sub = (bucket - kExactBelow) % kExactBelow;
  return (kExactBelow + sub) << (exponent - kSubBits);
}

void LogHistogram::Spread() {
  if (count_ == 0 || !counts_.empty()) return;
  counts_.assign(1, 0);
  AddSaturating(counts_[0], count_);
}

void LogHistogram::CountWaiting() {
  for (std::uint32_t i = 0; i < waiting_; ++i) CountOne(wait_[i]);
  waiting_ = 0;
}

void LogHistogram::CountOne(std::uint64_t micros) {
  const std::uint32_t bucket = BucketOf(micros);
  if (count_ == 0) first_ = bucket;
  if (!counts_.empty() || bucket != first_) {
    // count_ does not include this duration yet, so Spread moves the earlier ones only; that is
    // why count_ is raised last.
    Spread();
    if (bucket < first_) {
      counts_.insert(counts_.begin(), first_ - bucket, 0);
      first_ = bucket;
    } else if (bucket >= first_ + counts_.size()) {
      counts_.resize(bucket - first_ + 1, 0);
    }
    AddSaturating(counts_[bucket - first_], 1);
  }
  if (count_ == 0 || micros < min_) min_ = micros;
  if (micros > max_) max_ = micros;
  ++count_;
}

void LogHistogram::Merge(const LogHistogram& other) {
  CountWaiting();
  for (std::uint32_t i = 0; i < other.waiting_; ++i) CountOne(other.wait_[i]);
  if (other.count_ == 0) return;
  // Still 0 only if the other had nothing waiting either, so the copy counts no duration twice.
  if (count_ == 0) {
    *this = other;
    waiting_ = 0;
    return;
  }
  if (!counts_.empty() || !other.counts_.empty() || first_ != other.first_) {
    // In place: ours widened to their buckets, theirs added (a histogram
    // of one bucket has its count there).
    Spread();
    const std::size_t theirSize = other.counts_.empty() ? 1 : other.counts_.size();
    if (other.first_ < first_) {
      counts_.insert(counts_.begin(), first_ - other.first_, 0);
      first_ = other.first_;
    }
    if (other.first_ + theirSize > first_ + counts_.size())
      counts_.resize(other.first_ + theirSize - first_, 0);
    // Taken after the insert and resize above, which may move the array.
    std::uint32_t* into = counts_.data() + (other.first_ - first_);
    if (other.counts_.empty()) {
      AddSaturating(into[0], other.count_);
    } else {
      // Without a branch, so that the compiler adds many counts at a time.
      const std::uint32_t* theirs = other.counts_.data();
      for (std::size_t i = 0; i < theirSize; ++i) {
        const std::uint32_t sum = into[i] + theirs[i];
        // An unsigned sum that wrapped is smaller than either part; it then stays at the largest
        // count.
        into[i] = sum < into[i] ? 0xFFFFFFFFu : sum;
      }
    }
  }
  if (other.min_ < min_) min_ = other.min_;
  if (other.max_ > max_) max_ = other.max_;
  count_ += other.count_;
}

std::uint64_t LogHistogram::Percentile(unsigned percent) const {
  // The method is const, so the waiting durations are counted in a copy.
  if (waiting_ > 0) {
    LogHistogram counted = *this;
    counted.CountWaiting();
    return counted.Percentile(percent);
  }
  if (count_ == 0) return 0;
  // Nearest rank: the smallest value with at least percent% at or below it.
  std::uint64_t rank = (static_cast<std::uint64_t>(percent) * count_ + 99) / 100;
  // The first and last rank are known exactly. The median of 10 durations has rank (500 + 99) /
  // 100 = 5 and goes on to the buckets.
  if (rank <= 1) return min_;
  if (rank >= count_) return max_;
  std::uint32_t bucket = first_;
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    seen += counts_[i];
    bucket = static_cast<std::uint32_t>(first_ + i);
    if (seen >= rank) break;
  }
  // Counts held at their 32-bit limit can add up to less than count_, and the rank is then never
  // reached.
  if (!counts_.empty() && seen < rank) return max_;
  const std::uint64_t start = BucketStart(bucket);
  const std::uint64_t width = BucketStart(bucket + 1) - start;
  std::uint64_t middle = start + width / 2;
  if (middle < min_) middle = min_;
  if (middle > max_) middle = max_;
  return middle;
}

}  // namespace qxtrace
