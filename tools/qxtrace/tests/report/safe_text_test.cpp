// Text from outside on its way to a reader: what a terminal would run and
// what would reorder the text around it becomes U+FFFD; the JSON reports
// keep the same characters as escapes.
#include "report/safe_text.h"

#include <gtest/gtest.h>

namespace qxtrace {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(SafeText, ReplacesWhatATerminalRunsOrWhatReordersText) {
  struct Case {
    std::string text;
    std::string oneLine;
    std::string lines;  // with LineBreaks::kKeep
  };
  const std::vector<Case> cases = {
      {"SELECT caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "SELECT caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "SELECT caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // Escape sequences: a title set, the screen cleared.
      {"\x1B]0;owned\x07x\x1B[2J", R + "]0;owned" + R + "x" + R + "[2J",
       R + "]0;owned" + R + "x" + R + "[2J"},
      {std::string("nul\0del\x7F", 8), "nul" + R + "del" + R, "nul" + R + "del" + R},
      // C1 controls: U+009B is a whole CSI, U+0085 a line break to some.
      {"\xC2\x9B"
       "2J \xC2\x80 \xC2\x85 \xC2\x9F \xC2\xA0",
       R + "2J " + R + " " + R + " " + R + " \xC2\xA0",
       R + "2J " + R + " " + R + " " + R + " \xC2\xA0"},
      // Bidirectional overrides, embeddings, isolates and marks; line and
      // paragraph separators.
      {"a\xE2\x80\xAE"
       "b\xE2\x80\xAA\xE2\x80\xAC\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9\xE2\x80\x8E\xE2"
       "\x80\x8F\xD8\x9C",
       "a" + R + "b" + R + R + R + R + R + R + R + R + R,
       "a" + R + "b" + R + R + R + R + R + R + R + R + R},
      {"\xE2\x80\xA8\xE2\x80\xA9", R + R, R + R},
      // Line ends and tabs: kept as lines, replaced in one line.
      {"one\r\ntwo\nthree\tfour\rfive",
       "one" + R + R + "two" + R + "three" + R + "four" + R + "five",
       "one\ntwo\nthree\tfour" + R + "five"},
      // Ill-formed UTF-8, such as a file's name may hold: maximal subparts.
      {"\x80 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xF8\x88\x80\x80\x80",
       R + " " + R + " " + R + R + " " + R + R + R + " " + R + R + R + R + R,
       R + " " + R + " " + R + R + " " + R + R + R + " " + R + R + R + R + R},
      // Neighbours of the unsafe characters stay.
      {"\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xEF\xBB\xBF",
       "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xEF\xBB\xBF",
       "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xEF\xBB\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeText(c.text), c.oneLine) << c.text;
    EXPECT_EQ(SafeText(c.text, LineBreaks::kKeep), c.lines) << c.text;
  }
}

TEST(SafeText, JsonKeepsTheCharactersAsEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"a\": \"x\\u001b[2J\"}", "{\"a\": \"x\\u001b[2J\"}"},
      {"[\"\xC2\x9B"
       "2J\", \"a\xE2\x80\xAE"
       "b\xE2\x81\xA6\"]",
       "[\"\\u009b2J\", \"a\\u202eb\\u2066\"]"},
      {"\"\xE2\x80\xA8\xD8\x9C\xC2\xA0\xE2\x82\xAC\"", "\"\\u2028\\u061c\xC2\xA0\xE2\x82\xAC\""},
      // DEL, in pure ASCII and beside a character above it.
      {"[\"a\x7F"
       "b\"]",
       "[\"a\\u007fb\"]"},
      {"\"\x7F\xC2\x9B~\"", "\"\\u007f\\u009b~\""},
  };
  for (const auto& [json, escaped] : cases) EXPECT_EQ(EscapeUnsafeInJson(json), escaped) << json;
}

}  // namespace
}  // namespace qxtrace
