// An error text read line by line is the text that one line holding it
// all would give: the same blanks collapsed, the same kept start and
// length, and, once it is longer than what is kept, a hash of the whole
// that does not depend on where its lines broke.
#include "parse/collapsed_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace qxtrace {
namespace {

KeptText FromLines(const std::vector<std::string>& lines) {
  CollapsedText text;
  for (std::size_t i = 0; i < lines.size(); ++i) text.Add(lines[i], i > 0);
  KeptText kept;
  text.KeepInto(kept);
  return kept;
}

TEST(CollapsedText, LinesJoinAsOneCollapsedText) {
  struct Case {
    std::vector<std::string> lines;
    const char* joined;
  };
  const std::vector<Case> cases = {
      {{"ERROR: duplicate key", "DETAIL: Key (id)=(1) already exists.;", "Error while executing"},
       "ERROR: duplicate key DETAIL: Key (id)=(1) already exists.; Error while executing"},
      {{"  a \t b  ", "", "   ", "\tc\r"}, "a b c"},
      {{"", "first"}, "first"},
      {{"a", "b"}, "a b"},
  };
  for (const Case& c : cases) {
    const KeptText kept = FromLines(c.lines);
    EXPECT_EQ(kept.text, c.joined);
    EXPECT_EQ(kept.length, std::string(c.joined).size());
    EXPECT_FALSE(kept.Cut());
    // As one line holding it all gives it.
    std::string oneLine;
    for (const std::string& line : c.lines) oneLine += line + "\r\n";
    EXPECT_EQ(FromLines({oneLine}), kept) << c.joined;
  }
}

TEST(CollapsedText, ALongTextIsTheSameWhereverItsLinesBreak) {
  std::string words;
  for (int i = 0; i < 3000; ++i) words += "word" + std::to_string(i) + " ";
  words.pop_back();
  const KeptText one = FromLines({words});
  EXPECT_TRUE(one.Cut());
  EXPECT_EQ(one.length, words.size());
  EXPECT_EQ(one.text, words.substr(0, kKeptTextBytes));
  for (const std::size_t at : {std::size_t(1), std::size_t(4095), std::size_t(4096),
                               std::size_t(8200), words.size() - 12}) {
    // Broken at a blank: the line break stands for it.
    const std::size_t blank = words.find(' ', at);
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(FromLines({words.substr(0, blank), words.substr(blank + 1)}), one) << at;
  }
  // The same start and length, another byte past the kept start.
  std::string other = words;
  other[other.size() - 2] = 'X';
  EXPECT_NE(FromLines({other}), one);
}

}  // namespace
}  // namespace qxtrace
