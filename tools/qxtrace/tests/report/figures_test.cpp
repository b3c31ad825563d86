// Shares, means and changes at the limits of 64-bit figures: each a row of
// input and the exact answer.
#include "report/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "model/saturating.h"
#include "model/wide_sum.h"

namespace qxtrace {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMaxSigned = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinSigned = std::numeric_limits<std::int64_t>::min();

TEST(Figures, MulDivRoundedIsExactOrSaturates) {
  struct Case {
    std::uint64_t a, b, c, expected;
  };
  // The rows are a, b, c and a * b / c rounded to the nearest whole. The last row, kMax / 2, is
  // 2^63 less a half and rounds up to 2^63, though adding half the divisor to kMax in 64 bits
  // would wrap to zero.
  const Case cases[] = {
      {5, 1, 2, 3},  // half up
      {7, 1, 2, 4},
      {1, 1, 3, 0},
      {kMax, 1000, kMax, 1000},  // the product needs 74 bits
      {kMax, kMax, kMax, kMax},
      {kMax - 1, kMax, kMax, kMax - 1},
      {std::uint64_t(1) << 63, 4, 8, std::uint64_t(1) << 62},
      {1000000000000000000u, 1000, 3000000000000000000u, 333},
      {2000000000000000000u, 1000, 3000000000000000000u, 667},
      {kMax, 2, 1, kMax},  // the quotient does not fit
      {kMax, 1, 2, std::uint64_t(1) << 63},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDivRounded(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(Figures, SharesMeansAndChangesAtTheLimits) {
  EXPECT_EQ(ShareOf(kMax, kMax), "100.0%");
  EXPECT_EQ(ShareOf(19999999999999980u, 19999999999999980u),
            "100.0%");  // 20 of the longest timings
  EXPECT_EQ(ShareOf(kMax / 2, kMax), "50.0%");
  EXPECT_EQ(ShareOf(1, 3), "33.3%");
  EXPECT_EQ(ShareOf(7, 0), "-");
  EXPECT_EQ(RoundedMean(kMax, 1), kMax);
  EXPECT_EQ(RoundedMean(kMax, 2), std::uint64_t(1) << 63);
  EXPECT_EQ(RoundedMean(3, 2), 2u);
  EXPECT_EQ(RoundedMean(3, 0), 0u);
  // +30,000,000,000,000 ms against 1 ms: three thousand million million percent.
  EXPECT_EQ(ChangeShare(1000, DifferenceOf(1000, 30000000000001000)), "+3000000000000000.0%");
  EXPECT_EQ(ChangeShare(kMax, DifferenceOf(kMax, 0)), "-100.0%");
  EXPECT_EQ(ChangeShare(1, DifferenceOf(1, std::uint64_t(kMaxSigned) + 1)),
            "+1844674407370955161.5%");  // past the largest share: at it
  EXPECT_EQ(ChangeShare(0, DifferenceOf(0, 5)), "-");
}

// The change of two 64-bit figures, which no signed 64-bit value holds at
// every size: exact, its sign apart.
TEST(Figures, ChangesOfAnyTwoFigures) {
  struct Case {
    std::uint64_t before, after;
    const char* change;
    const char* millis;
    std::int64_t narrowed;
  };
  const Case cases[] = {
      {5, 8, "+3", "+0.003", 3},
      {8, 5, "-3", "-0.003", -3},
      {7, 7, "0", "0.000", 0},
      {0, kMax, "+18446744073709551615", "+18446744073709551.615", kMaxSigned},
      {kMax, 0, "-18446744073709551615", "-18446744073709551.615", kMinSigned},
      {std::uint64_t(kMaxSigned) + 1, 0, "-9223372036854775808", "-9223372036854775.808",
       kMinSigned},
      {1000, std::uint64_t(kMaxSigned) + 1000, "+9223372036854775807", "+9223372036854775.807",
       kMaxSigned},
  };
  for (const Case& c : cases) {
    const Difference change = DifferenceOf(c.before, c.after);
    EXPECT_EQ(FormatChange(change), c.change) << c.before << " to " << c.after;
    EXPECT_EQ(FormatChangeMillis(change), c.millis) << c.before << " to " << c.after;
    EXPECT_EQ(change.Narrowed(), c.narrowed) << c.before << " to " << c.after;
  }
}

TEST(Figures, SumsSaturate) {
  std::uint64_t total = kMax - 1;
  AddSaturating(total, 1);
  EXPECT_EQ(total, kMax);
  AddSaturating(total, kMax);
  EXPECT_EQ(total, kMax);
  // The limit is that of the sum's own type, here 32 bits.
  std::uint32_t small = 0xFFFFFFFEu;
  AddSaturating(small, 5);
  EXPECT_EQ(small, 0xFFFFFFFFu);
  struct Signed {
    std::int64_t sum, value, expected;
  };
  // The limits are tried from both ends; in the two rows that add opposite extremes the sum is
  // exactly -1 and must not be clamped.
  const Signed cases[] = {{kMaxSigned - 1, 5, kMaxSigned},
                          {kMinSigned + 1, -5, kMinSigned},
                          {kMaxSigned, kMinSigned, -1},
                          {kMinSigned, kMaxSigned, -1},
                          {-3, 5, 2},
                          {kMinSigned, -1, kMinSigned}};
  for (const Signed& c : cases) {
    std::int64_t sum = c.sum;
    AddSaturating(sum, c.value);
    EXPECT_EQ(sum, c.expected) << c.sum << " + " << c.value;
  }
}

// A wide sum is the exact sum in every order of its values, and narrows to
// 64 bits only past them.
TEST(Figures, WideSumsAreExactInAnyOrder) {
  struct Case {
    std::vector<std::int64_t> values;
    std::int64_t narrowed;
  };
  const std::int64_t big = 999999999999999999;
  const Case cases[] = {
      {{big, big, big, big, big, big, big, big, big, big, -big, -big, -big, -big, -big}, 5 * big},
      {{kMaxSigned, 1, -1}, kMaxSigned},
      {{kMaxSigned, 1}, kMaxSigned},
      {{kMinSigned, -1, 1}, kMinSigned},
      {{kMinSigned, -1}, kMinSigned},
      {{kMinSigned, kMinSigned, kMaxSigned, kMaxSigned}, -2},
      {{kMinSigned, kMinSigned, kMinSigned, 5}, kMinSigned},
      {{-3, -4, 2}, -5},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> values = c.values;
    std::sort(values.begin(), values.end());
    do {
      WideSum sum;
      for (const std::int64_t value : values) sum.Add(value);
      ASSERT_EQ(sum.Narrowed(), c.narrowed) << ::testing::PrintToString(values);
      // And the same when summed in two parts, as pieces of a file are.
      WideSum first;
      WideSum second;
      for (std::size_t i = 0; i < values.size(); ++i)
        (i < values.size() / 2 ? first : second).Add(values[i]);
      first.Add(second);
      ASSERT_TRUE(first == sum);
    } while (std::next_permutation(values.begin(), values.end()));
  }
}

}  // namespace
}  // namespace qxtrace
