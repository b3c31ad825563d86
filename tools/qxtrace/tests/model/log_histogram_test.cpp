/*
 * Compares LogHistogram with exact answers worked out from the same durations. NearestRank sorts
 * the raw values for the percentile check, and the bucket check walks BucketStart and BucketOf
 * against each other. Merged histograms must equal the whole exactly, with no tolerance, so the
 * way durations were divided must not show.
 */
#include "model/log_histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace qxtrace {
namespace {

// The rank is percent * size / 100 rounded up: for 7 values and 50 percent, (350 + 99) / 100 = 4,
// the fourth smallest. `values` must not be empty; the sort works on a copy.
std::uint64_t NearestRank(std::vector<std::uint64_t> values, unsigned percent) {
  std::sort(values.begin(), values.end());
  std::size_t rank = (percent * values.size() + 99) / 100;
  if (rank < 1) rank = 1;
  return values[rank - 1];
}

TEST(LogHistogram, PercentilesWithinOnePercentOfNearestRank) {
  std::mt19937_64 random(7);
  for (double sigma : {0.3, 1.0, 2.5}) {
    for (std::size_t count : {1u, 2u, 7u, 100u, 5000u}) {
      std::lognormal_distribution<double> durations(std::log(900.0), sigma);
      std::vector<std::uint64_t> values;
      LogHistogram histogram;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t micros = static_cast<std::uint64_t>(durations(random));
        values.push_back(micros);
        histogram.Add(micros);
      }
      for (unsigned percent : {1u, 50u, 95u, 99u, 100u}) {
        const double exact = static_cast<double>(NearestRank(values, percent));
        const double got = static_cast<double>(histogram.Percentile(percent));
        // The half microsecond matters for short durations: at 20 µs the allowance is 0.7, so a
        // whole-number answer has to be exact.
        EXPECT_LE(std::fabs(got - exact), 0.01 * exact + 0.5) << "p" << percent << " of " << count;
      }
    }
  }
}

TEST(LogHistogram, BucketsAreContiguousAndNarrow) {
  for (std::uint32_t bucket = 0; bucket < 2000; ++bucket) {
    const std::uint64_t start = LogHistogram::BucketStart(bucket);
    const std::uint64_t next = LogHistogram::BucketStart(bucket + 1);
    EXPECT_EQ(LogHistogram::BucketOf(start), bucket);
    EXPECT_EQ(LogHistogram::BucketOf(next - 1), bucket);
    // Below a start of 64 this forces buckets of a single value; a bucket starting at 1000 may
    // hold at most 16.
    EXPECT_LE(static_cast<double>(next - start - 1), start / 64.0);
  }
}

TEST(LogHistogram, MergedPartsEqualTheWhole) {
  // Parts of every small size (durations wait a few at a time before they
  // are counted), one of them empty, and durations past 2^32 µs.
  std::mt19937_64 random(11);
  std::lognormal_distribution<double> durations(6.0, 1.5);
  for (const std::size_t firstSize : {0u, 1u, 5u, 8u, 9u, 17u, 3000u}) {
    for (const std::size_t secondSize : {0u, 1u, 7u, 8u, 2000u}) {
      LogHistogram whole, first, second;
      for (std::size_t i = 0; i < firstSize + secondSize; ++i) {
        std::uint64_t micros = static_cast<std::uint64_t>(durations(random));
        if (i % 97 == 5) micros += std::uint64_t(1) << 33;
        whole.Add(micros);
        (i < firstSize ? first : second).Add(micros);
      }
      first.Merge(second);
      EXPECT_EQ(first.Count(), whole.Count());
      for (unsigned percent = 1; percent <= 100; ++percent)
        ASSERT_EQ(first.Percentile(percent), whole.Percentile(percent))
            << "p" << percent << " of " << firstSize << " and " << secondSize;
    }
  }
}

}  // namespace
}  // namespace qxtrace
