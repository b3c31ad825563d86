#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "text/double_byte_mode.h"
#include "text/mbcs_case.h"

namespace {

const int32_t kWhole = INT32_MAX;  // the walk stops at the NUL

struct CaseConversion {
  const char* text;
  int32_t maximum;
  uint8_t mode;
  const char* converted;
  int walked;
};

void ExpectConversions(const CaseConversion* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const CaseConversion& c = cases[i];
    std::string text = c.text;
    EXPECT_EQ(c.walked, MbcsConvertCase(&text[0], c.maximum, c.mode)) << c.text;
    EXPECT_EQ(std::string(c.converted), text) << c.text;
  }
}

TEST(SingleByteMode, AnsiCodePage1252IsSingleByte) {
  EXPECT_EQ(1252u, GetACP());
  EXPECT_FALSE(DetectDoubleByteMode());
  EXPECT_FALSE(IsDoubleByteMode());
}

TEST(SingleByteMode, CaseConversionWorksByteByByte) {
  const CaseConversion cases[] = {
      {"odbc", kWhole, kMbcsToUpper, "ODBC", 4},
      {"MiXeD 12_x", kWhole, kMbcsToUpper, "MIXED 12_X", 10},
      {"MiXeD", kWhole, kMbcsToLower, "mixed", 5},
      {"MiXeD", kWhole, 0, "MiXeD", 5},
      {"abcdef", 3, kMbcsToUpper, "ABCdef", 3},
      {"abc", 0, kMbcsToUpper, "abc", 0},
      {"abc", -5, kMbcsToUpper, "abc", 0},
      {"", 10, kMbcsToUpper, "", 0},
      {"ab", 10, kMbcsToUpper, "AB", 2},  // stops at the NUL, not at the maximum
  };
  ExpectConversions(cases, sizeof cases / sizeof cases[0]);
}

TEST(SingleByteMode, UpperReturnsTheSameTextPointer) {
  char empty[1] = "";
  EXPECT_EQ(empty, MbcsUpper(empty));
  EXPECT_STREQ("", empty);
  char text[] = "sample";
  EXPECT_EQ(text, MbcsUpper(text));
  EXPECT_STREQ("SAMPLE", text);
}

TEST(DoubleByteMode, AnsiCodePage932IsDoubleByte) {
  EXPECT_EQ(932u, GetACP());
  EXPECT_TRUE(DetectDoubleByteMode());
  EXPECT_TRUE(IsDoubleByteMode());
}

TEST(DoubleByteMode, CaseConversionLeavesBothBytesOfACharacter) {
  const CaseConversion cases[] = {
      // 0x83 0x61: a character whose trail byte has the value of "a".
      {"a\x83\x61z", kWhole, kMbcsToUpper, "A\x83\x61Z", 4},
      {"A\x82\x60Z", kWhole, kMbcsToLower, "a\x82\x60z", 4},
      // The maximum may end between the two bytes.
      {"\x83\x61\x62", 1, kMbcsToUpper, "\x83\x61\x62", 1},
      {"\x83\x61\x62", 2, kMbcsToUpper, "\x83\x61\x62", 2},
      {"\x83\x61\x62", 3, kMbcsToUpper, "\x83\x61\x42", 3},
      // A lone lead byte before the NUL: the walk stops at the NUL.
      {"ab\x83", kWhole, kMbcsToUpper, "AB\x83", 3},
  };
  ExpectConversions(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
