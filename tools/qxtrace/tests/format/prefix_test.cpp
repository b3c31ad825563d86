/*
 * Checks how the address that opens a trace line is split off, recognised when cut short, and
 * parsed or printed on its own, mostly against lists of accepted and refused texts.
 */
#include "format/prefix.h"

#include <gtest/gtest.h>

namespace qxtrace {
namespace {

TEST(SplitPrefix, Cases) {
  std::uint64_t address = 0;
  std::string_view body;
  ASSERT_TRUE(SplitPrefix("(3012ab40): COMMIT:", address, body));
  EXPECT_EQ(address, 0x3012ab40u);
  EXPECT_EQ(body, "COMMIT:");
  ASSERT_TRUE(SplitPrefix("(d01640): ", address, body));
  EXPECT_EQ(body, "");
  ASSERT_TRUE(SplitPrefix("(FFFFFFFFFFFFFFFF): x", address, body));
  EXPECT_EQ(address, ~std::uint64_t(0));
  // Seventeen digits are refused even when the value would fit, as in 00000000000000001, and so
  // are a sign and 0x; the colon and the space after it are both required.
  for (const char* line : {"(): x", "(zz): x", "(12345678901234567): x", "(00000000000000001): x",
                           "(0x12): x", "(-12): x", "(+12): x", "(12)x", "(12):x", "12): x", ""}) {
    EXPECT_FALSE(SplitPrefix(line, address, body)) << line;
  }
}

TEST(IsCutPrefix, Cases) {
  for (const char* line : {"(", "(be", "(be01640)", "(be01640):"})
    EXPECT_TRUE(IsCutPrefix(line)) << line;
  // A whole prefix, with its final space, is not a cut one, and neither is an empty line.
  for (const char* line : {"", "be0", "(be01640): ", "(bx", "():", "(12345678901234567"}) {
    EXPECT_FALSE(IsCutPrefix(line)) << line;
  }
}

TEST(ParseAddress, TakesWhatTheTraceWritesWithOrWithout0x) {
  const struct {
    const char* text;
    bool valid;
    std::uint64_t address;
  } cases[] = {
      {"3012ab40", true, 0x3012ab40},
      {"0x3012AB40", true, 0x3012ab40},
      {"0X0", true, 0},
      {"ffffffffffffffff", true, ~std::uint64_t(0)},
      {"", false, 0},
      {"0x", false, 0},
      {"x1", false, 0},
      {"12 ", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {"0x0x1", false, 0},
      {"10000000000000000", false, 0},
  };
  for (const auto& c : cases) {
    // The 7 shows that a refused text leaves the caller's address as it was.
    std::uint64_t address = 7;
    EXPECT_EQ(ParseAddress(c.text, address), c.valid) << c.text;
    EXPECT_EQ(address, c.valid ? c.address : 7u) << c.text;
  }
  EXPECT_EQ(AddressText(0x3012ab40), "3012ab40");
  EXPECT_EQ(AddressText(0), "0");
  EXPECT_EQ(AddressText(~std::uint64_t(0)), "ffffffffffffffff");
}

}  // namespace
}  // namespace qxtrace
