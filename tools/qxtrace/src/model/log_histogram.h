// Durations in microseconds, counted in log-scaled buckets: exact below
// 64 µs, then 64 buckets per power of two, so a bucket is less than 1/64
// of its values wide and its middle is within 0.8% of any value in it.
// Mergeable: two histograms of parts add up to the histogram of the whole.
//
// A few durations wait in the record itself before they are counted, some
// at a time: a statement's counts are seldom in the processor's cache when
// its next run ends, and a few increments together wait for them once.
#pragma once

#include <cstdint>
#include <vector>

namespace qxtrace {

class LogHistogram {
 public:
  // Counts one duration.
  void Add(std::uint64_t micros) {
    if (waiting_ < kWaiting && micros <= 0xFFFFFFFFu) {
      wait_[waiting_++] = static_cast<std::uint32_t>(micros);
      return;
    }
    CountWaiting();
    CountOne(micros);
  }
  // Adds every count of `other`.
  void Merge(const LogHistogram& other);
  // Returns the number of durations counted.
  std::uint64_t Count() const { return count_ + waiting_; }
  // Returns the nearest-rank percentile (1 to 100), in whole microseconds:
  // the middle of the bucket that holds the value of that rank, kept within
  // the smallest and largest duration counted. 0 when nothing was counted.
  std::uint64_t Percentile(unsigned percent) const;

  // The bucket of a duration, and the smallest value of a bucket.
  static std::uint32_t BucketOf(std::uint64_t micros);
  static std::uint64_t BucketStart(std::uint32_t bucket);

 private:
  static constexpr std::uint32_t kWaiting = 8;

  void CountOne(std::uint64_t micros);
  void CountWaiting();
  // Makes counts_ hold the durations counted so far, when all of them are
  // in bucket first_ and counts_ is still empty.
  void Spread();

  // Counts of the buckets first_ .. first_ + counts_.size() - 1 only: a
  // statement's durations span a few powers of two, not all of them. Empty
  // while every duration counted is in bucket first_ (most statements run
  // once, or always take about as long), which then needs no room at all.
  std::vector<std::uint32_t> counts_;
  std::uint32_t first_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t min_ = 0;
  std::uint64_t max_ = 0;
  std::uint32_t waiting_ = 0;  // durations in wait_, not yet counted
  std::uint32_t wait_[kWaiting];
};

}  // namespace qxtrace
