/*
 * Checks the title table through its lookups: every listed title is known, appears once and is
 * found again at its own index.
 */
#include "format/titles.h"

#include <gtest/gtest.h>

#include <set>

namespace qxtrace {
namespace {

TEST(KnownTitles, AreTheTitlesOfTraceLinesEachOnceAndNoMessage) {
  const std::vector<std::string_view> titles = KnownTitles();
  EXPECT_EQ(titles.size() + 1, TitleCount());  // all but a message's name
  EXPECT_EQ(std::set<std::string_view>(titles.begin(), titles.end()).size(), titles.size());
  for (std::string_view title : titles) {
    EXPECT_TRUE(IsKnownTitle(title)) << title;
    EXPECT_EQ(TitleAt(FindTitle(title)).name, title);
  }
  // The exact lookup refuses a change of case, a trailing colon or a leading space.
  for (const char* text :
       {"(message)", "fetch next", "FETCH NEXT:", " FETCH NEXT", "", "CONNECT TO"}) {
    EXPECT_FALSE(IsKnownTitle(text)) << text;
  }
  EXPECT_EQ(FindTitleIgnoringCase("fetch Next"), FindTitle("FETCH NEXT"));
}

}  // namespace
}  // namespace qxtrace
