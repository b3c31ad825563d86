// Distinct texts of a fingerprint: exact up to the limit, an estimate
// within 2% past it, and the same count however the texts were split
// between the models that merge.
#include "model/distinct_texts.h"

#include <gtest/gtest.h>

#include <xxhash.h>

namespace qxtrace {
namespace {

std::uint64_t HashOf(std::uint64_t text) { return XXH3_64bits(&text, sizeof text); }

TEST(DistinctTexts, ExactUpToTheLimitThenEstimated) {
  for (const std::uint64_t count :
       {0ull, 1ull, 2ull, 200ull, 256ull, 257ull, 1000ull, 5000ull, 60000ull, 1000000ull}) {
    DistinctTexts texts;
    // Each text twice, and a hash of 0 among them.
    for (std::uint64_t i = 0; i < count; ++i) texts.Add(i == 1 ? 0 : HashOf(i));
    for (std::uint64_t i = 0; i < count; ++i) texts.Add(i == 1 ? 0 : HashOf(i));
    if (count <= DistinctTexts::kExactLimit) {
      EXPECT_FALSE(texts.Estimated()) << count;
      EXPECT_EQ(texts.Count(), count);
    } else {
      EXPECT_TRUE(texts.Estimated()) << count;
      EXPECT_NEAR(static_cast<double>(texts.Count()), static_cast<double>(count),
                  static_cast<double>(count) * 0.02);
    }
  }
}

TEST(DistinctTexts, PiecesMergeToTheCountOfTheWhole) {
  for (const std::uint64_t count : {200ull, 700ull, 40000ull}) {
    DistinctTexts whole;
    DistinctTexts pieces[3];
    for (std::uint64_t i = 0; i < count; ++i) {
      whole.Add(HashOf(i));
      // Overlapping pieces: every text in one or two of them.
      pieces[i % 3].Add(HashOf(i));
      if (i % 5 == 0) pieces[(i + 1) % 3].Add(HashOf(i));
    }
    for (const int first : {0, 1, 2}) {
      DistinctTexts merged = pieces[first];
      merged.Merge(pieces[(first + 1) % 3]);
      merged.Merge(pieces[(first + 2) % 3]);
      EXPECT_EQ(merged.Count(), whole.Count()) << count << ", from piece " << first;
      EXPECT_EQ(merged.Estimated(), whole.Estimated());
    }
  }
}

}  // namespace
}  // namespace qxtrace
