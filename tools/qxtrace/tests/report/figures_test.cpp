// Shares, means and changes at the limits of 64-bit figures: each a row of
// input and the exact answer.
#include "report/figures.h"

#include <gtest/gtest.h>

#include <limits>

#include "model/saturating.h"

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
  // The integer division leaves 2^63 - 1, a hair under half of kMax, and one decimal rounds that
  // up to 50.0%.
  EXPECT_EQ(ShareOf(kMax / 2, kMax), "50.0%");
  EXPECT_EQ(ShareOf(1, 3), "33.3%");
  // A whole of zero has no share and gives a dash; a mean over no items, below, gives zero.
  EXPECT_EQ(ShareOf(7, 0), "-");
  EXPECT_EQ(RoundedMean(kMax, 1), kMax);
  EXPECT_EQ(RoundedMean(kMax, 2), std::uint64_t(1) << 63);
  EXPECT_EQ(RoundedMean(3, 2), 2u);
  EXPECT_EQ(RoundedMean(3, 0), 0u);
  // A figure past the signed range stops at its largest value; a plain cast would turn kMax into
  // -1.
  EXPECT_EQ(SignedFigure(kMax), kMaxSigned);
  EXPECT_EQ(SignedFigure(42), 42);
  // +30,000,000,000,000 ms against 1 ms: three thousand million million percent.
  EXPECT_EQ(ChangeShare(1000, 30000000000000000), "+3000000000000000.0%");
  EXPECT_EQ(ChangeShare(kMaxSigned, -kMaxSigned), "-100.0%");
  // The share is held in tenths of a percent: kMaxSigned * 1000 does not fit, so it stops at
  // kMaxSigned tenths. The row below stops at the same magnitude and takes the minus sign, hence
  // its .7 and not .8.
  EXPECT_EQ(ChangeShare(1, kMaxSigned), "+922337203685477580.7%");
  EXPECT_EQ(ChangeShare(3, kMinSigned), "-922337203685477580.7%");
  // The magnitude of kMinSigned has no signed counterpart, so negating it as a signed number would
  // overflow.
  EXPECT_EQ(FormatSignedMillis(kMinSigned), "-9223372036854775.808");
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

}  // namespace
}  // namespace qxtrace
