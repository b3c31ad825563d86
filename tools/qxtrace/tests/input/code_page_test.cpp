// The decoders of the code pages: the tool's own UTF-8 reader (each maximal
// ill-formed subsequence one U+FFFD) and the tables of code pages 1252 and
// 932, with their undefined bytes. That the Windows program decodes every
// byte alike is the cross build's test (wine/CMakeLists.txt).
#include "input/code_page.h"

#include <gtest/gtest.h>

namespace qxtrace {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct DecodeCase {
  CodePage page;
  std::string bytes;
  std::string utf8;
  std::size_t invalid;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
  static const char* const kNames[] = {"cp1252", "cp932", "utf-8"};
  *out << kNames[static_cast<int>(c.page)] << " bytes";
  for (unsigned char byte : c.bytes) *out << ' ' << std::hex << static_cast<int>(byte);
}

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTheCharactersAndCountsTheInvalidBytes) {
  const DecodeCase& c = GetParam();
  TextDecoder decoder(c.page);
  std::string out = "<";
  EXPECT_EQ(decoder.AppendUtf8(c.bytes, out), c.invalid);
  EXPECT_EQ(out, "<" + c.utf8);
  EXPECT_EQ(decoder.CountInvalid(c.bytes), c.invalid);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, Decode,
    testing::Values(
        DecodeCase{CodePage::kUtf8, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                   "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", 0},
        // The edges of what is valid: U+0080, U+07FF, U+D7FF, U+E000, U+FFFF, U+10000, U+10FFFF.
        DecodeCase{
            CodePage::kUtf8,
            "\xC2\x80\xDF\xBF\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
            "\xC2\x80\xDF\xBF\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
            0},
        // Overlong forms: the lead byte, or the lead and the byte after it, is
        // no start of a valid form, so every byte is one U+FFFD.
        DecodeCase{CodePage::kUtf8, "\xC0\xAF|\xC1\xBF|\xE0\x80\xAF|\xF0\x80\x80\xAF",
                   R + R + "|" + R + R + "|" + R + R + R + "|" + R + R + R + R, 11},
        // Surrogates, alone and as a pair.
        DecodeCase{CodePage::kUtf8, "\xED\xA0\x80|\xED\xA0\xBD\xED\xB8\x80",
                   R + R + R + "|" + R + R + R + R + R + R, 9},
        // Past U+10FFFF, and the 5- and 6-byte forms.
        DecodeCase{
            CodePage::kUtf8,
            "\xF4\x90\x80\x80|\xF8\x88\x80\x80\x80|\xFC\x84\x80\x80\x80\x80|\xFE\xFF",
            R + R + R + R + "|" + R + R + R + R + R + "|" + R + R + R + R + R + R + "|" + R + R,
            17},
        // A cut sequence is one U+FFFD however long its start; the byte that
        // breaks it is read again.
        DecodeCase{CodePage::kUtf8,
                   "\xE2\x82|\xF0\x9F\x98"
                   "a\xF0\x9F\xC3\xA9\xC3",
                   R + "|" + R + "a" + R + "\xC3\xA9" + R, 8},
        // The example of the Unicode standard's practice of maximal subparts.
        DecodeCase{CodePage::kUtf8, "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                   "a" + R + R + R + "b" + R + "c" + R + R + "d", 9}));

INSTANTIATE_TEST_SUITE_P(
    Cp1252, Decode,
    testing::Values(DecodeCase{CodePage::kCp1252, "\x80\x9F\xA0\xE9\xFF",
                               "\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xA9\xC3\xBF", 0},
                    // The five bytes the code page leaves undefined.
                    DecodeCase{CodePage::kCp1252, "\x81\x8D\x8F\x90\x9D", R + R + R + R + R, 5}));

INSTANTIATE_TEST_SUITE_P(
    Cp932, Decode,
    testing::Values(
        // Pairs of each table (JIS, NEC's row 13, NEC's selection of IBM's,
        // IBM's, the user-defined area), and single-byte katakana.
        DecodeCase{CodePage::kCp932,
                   "\x82\xA0\x81\x40\x81\x5F\x87\x40\xED\x40\xFA\x40\xF0\x40\xA1\xDF",
                   "\xE3\x81\x82\xE3\x80\x80\xEF\xBC\xBC\xE2\x91\xA0\xE7\xBA\x8A\xE2\x85\xB0\xEE"
                   "\x80\x80\xEF\xBD\xA1\xEF\xBE\x9F",
                   0},
        // Undefined single bytes.
        DecodeCase{CodePage::kCp932, "\x80|\xA0|\xFD|\xFE|\xFF",
                   R + "|" + R + "|" + R + "|" + R + "|" + R, 5},
        // A lead byte at the end, or before a byte that cannot follow it: that
        // byte is read again.
        DecodeCase{CodePage::kCp932, "\x82 \x82\x7F\x82\xFD\x82", R + " " + R + "\x7F" + R + R + R,
                   5},
        // An undefined pair: both bytes, unless the second is ASCII.
        DecodeCase{CodePage::kCp932, "\x85\x80|\x85\x40", R + "|" + R + "@", 3}));

}  // namespace
}  // namespace qxtrace
