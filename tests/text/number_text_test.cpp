/*
 * Formats each sample value twice, once with the hand-made conversions and once with FormatText,
 * and expects the same characters. SignedText, UnsignedText and HexText are covered, with the
 * returned length checked for one form of each. The last argument of the first two is matched
 * against the width or precision in the format string.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/format_text.h"
#include "text/number_text.h"

namespace {

// The hand-made digits against the system's formatter, over the edges.
TEST(SingleByteMode, NumbersReadAsTheSystemFormatsThem) {
  // INT32_MIN is here because its magnitude does not fit in an int32_t, so negating it in that
  // type would overflow.
  const int32_t signedValues[] = {0,   1,    -1,     5,     -5,        9,         10,         99,
                                  100, 1900, -30868, 34667, INT32_MAX, INT32_MIN, -2147483647};
  for (int32_t value : signedValues) {
    char expected[64];
    char actual[kNumberTextRoom];
    FormatText(expected, sizeof expected, "%ld", static_cast<long>(value));
    EXPECT_EQ(strlen(expected), SignedText(actual, value, 0));
    EXPECT_STREQ(expected, actual);
    // The width counts the minus sign: -5 reads "-5" at width 2 and "-005" at width 4. A longer
    // number such as 1900 is not cut.
    FormatText(expected, sizeof expected, "%02d", static_cast<int>(value));
    SignedText(actual, value, 2);
    EXPECT_STREQ(expected, actual);
    FormatText(expected, sizeof expected, "%04d", static_cast<int>(value));
    SignedText(actual, value, 4);
    EXPECT_STREQ(expected, actual);
  }
  // The values sit on both sides of a new digit (999 and 1000) and of the end of 32 bits
  // (4294967295 and 4294967296).
  const uint64_t unsignedValues[] = {0,
                                     7,
                                     42,
                                     250,
                                     999,
                                     1000,
                                     999999,
                                     1000000,
                                     4294967295u,
                                     4294967296ull,
                                     18446744073709551574ull,
                                     UINT64_MAX};
  for (uint64_t value : unsignedValues) {
    char expected[64];
    char actual[kNumberTextRoom];
    FormatText(expected, sizeof expected, "%03I64u", value);
    EXPECT_EQ(strlen(expected), UnsignedText(actual, value, 3));
    EXPECT_STREQ(expected, actual);
    FormatText(expected, sizeof expected, "%I64u", value);
    UnsignedText(actual, value, 1);
    EXPECT_STREQ(expected, actual);
    // The precision fills with zeros, so 42 reads "000042". An unsigned long has 32 bits on
    // Windows, so both sides drop the upper half: 4294967296 reads "000000".
    FormatText(expected, sizeof expected, "%6.6lu", static_cast<unsigned long>(value));
    UnsignedText(actual, static_cast<uint32_t>(value), 6);
    EXPECT_STREQ(expected, actual);
    // Hexadecimal also takes the low 32 bits, in lower case and without padding: UINT64_MAX reads
    // "ffffffff".
    FormatText(expected, sizeof expected, "%x", static_cast<unsigned>(value));
    EXPECT_EQ(strlen(expected), HexText(actual, static_cast<uint32_t>(value)));
    EXPECT_STREQ(expected, actual);
  }
}

}  // namespace
