/*
 * Checks copying, appending, searching and formatting of text in small buffers, where the result
 * has to be cut. The tests named for single-byte mode treat each byte as a character. Those named
 * for double-byte mode use lead byte 0x83 or 0x81 and expect that a cut or a match never falls
 * between a character's two bytes, so they need a process whose code page has such pairs.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/format_text.h"
#include "text/text_ops.h"

namespace {

// Eight bytes hold seven characters and the NUL. The result is 1 when the whole text fitted and 0
// when it was cut: "abcd" with "efgh" keeps "abcdefg" and loses the h, and an append to a full
// buffer changes nothing.
TEST(SingleByteMode, CopyAndAppendAreBounded) {
  char buffer[8];
  EXPECT_EQ(1, CopyText(buffer, sizeof buffer, "1234567"));
  EXPECT_STREQ("1234567", buffer);
  EXPECT_EQ(0, CopyText(buffer, sizeof buffer, "123456789"));
  EXPECT_STREQ("1234567", buffer);
  EXPECT_EQ(1, CopyText(buffer, sizeof buffer, "ab"));
  EXPECT_EQ(1, AppendText(buffer, sizeof buffer, "cd"));
  EXPECT_EQ(0, AppendText(buffer, sizeof buffer, "efgh"));
  EXPECT_STREQ("abcdefg", buffer);
  EXPECT_EQ(0, AppendText(buffer, sizeof buffer, "x"));
  EXPECT_STREQ("abcdefg", buffer);
}

TEST(SingleByteMode, SearchesAreByteSearches) {
  const char text[] = "\x83TRACE \x83 x";
  // Here 0x83 is a character of its own, so the T at index 1 starts one and matches.
  EXPECT_EQ(text + 1, FindText(text, "TRACE"));
  EXPECT_EQ(text + 6, FindCharacter(text, ' '));
  EXPECT_EQ(nullptr, FindText(text, "ODBC"));
  EXPECT_EQ(nullptr, FindCharacter("none", ' '));
}

TEST(SingleByteMode, FormatIsBoundedAndTerminated) {
  char buffer[8];
  EXPECT_EQ(7, FormatText(buffer, sizeof buffer, "%s", "1234567"));
  EXPECT_STREQ("1234567", buffer);
  // The full text "abcdef-42" has nine characters. The result is 7, the length kept, not the
  // length that was wanted.
  EXPECT_EQ(7, FormatText(buffer, sizeof buffer, "%s-%ld", "abcdef", 42L));
  EXPECT_STREQ("abcdef-", buffer);
  EXPECT_EQ(3, FormatText(buffer, sizeof buffer, "%03I64u", static_cast<unsigned __int64>(5)));
  EXPECT_STREQ("005", buffer);
  EXPECT_EQ(5, FormatText(buffer, sizeof buffer, "%5.5s", "ab"));
  EXPECT_STREQ("   ab", buffer);
}

TEST(DoubleByteMode, CopyNeverSplitsACharacter) {
  char buffer[4];
  // Three bytes fit before the NUL, and the third would be the lead byte 0x83 alone. It is dropped
  // with its trail byte, which leaves "ab".
  EXPECT_EQ(0, CopyText(buffer, sizeof buffer, "ab\x83\x61"));
  EXPECT_STREQ("ab", buffer);
  EXPECT_EQ(1, CopyText(buffer, sizeof buffer, "a\x83\x61"));
  EXPECT_STREQ("a\x83\x61", buffer);
  EXPECT_EQ(2u, FitLength("ab\x83\x61", 3));
  EXPECT_EQ(4u, FitLength("ab\x83\x61", 4));
}

TEST(DoubleByteMode, FormatNeverEndsInsideACharacter) {
  char buffer[4];
  // The cut after three bytes would again fall behind 0x83, so only "ab" stays.
  FormatText(buffer, sizeof buffer, "%s", "ab\x83\x61zz");
  EXPECT_STREQ("ab", buffer);
}

TEST(DoubleByteMode, SearchesMatchOnlyAtCharacterStarts) {
  // 0x83 0x54 is one character; the "T" there is its trail byte.
  const char text[] = "\x83TRACE";
  EXPECT_EQ(nullptr, FindText(text, "TRACE"));
  const char later[] = "\x83TRACE TRACE";
  // Index 0 is the lead byte and index 1 the T it takes with it. The blank is at index 6, and the
  // first T that starts a character is at index 7.
  EXPECT_EQ(later + 7, FindText(later, "TRACE"));
  EXPECT_EQ(later + 6, FindCharacter(later, ' '));
  // 0x81 0x5C: the trail byte has the value of a backslash.
  EXPECT_EQ(nullptr, FindCharacter("C:\x81\x5C", '\\') == nullptr ? nullptr : "found");
  const char path[] = "C:\\\x81\x5C";
  EXPECT_EQ(path + 2, FindCharacter(path, '\\'));
}

}  // namespace
