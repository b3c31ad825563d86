/*
 * Checks which title an operation code gets and how the trace level changes it. A small helper
 * keeps one level and turns it into flags on each lookup, so a test reads as code in, title out.
 * The tests split the codes into three groups: titles that hold at every level, six that need a
 * level bit, and codes that have none.
 */
#include <gtest/gtest.h>

#include "vocabulary/operation_titles.h"

namespace {

// The titles at one level.
class Titles {
 public:
  explicit Titles(uint32_t level) : level_(level) {}
  const char* Of(int32_t code) const { return OperationTitle(code, ReadLevelFlags(level_)); }

 private:
  uint32_t level_;
};

TEST(OperationTitle, FixedTitlesHoldAtEveryLevel) {
  struct {
    int32_t code;
    const char* title;
  } cases[] = {
      {1, "COMMIT"},
      {7, "TABLE LIST"},
      {21, "PREPARE"},
      {23, "FETCH NEXT"},
      {56, "FETCH NEXT"},
      {52, "OPEN CURSOR"},
      {61, "UNIQUE KEY CHECK"},
      {64, "COLUMN_INFO"},
      {84, "OUTERJOIN_SYNTAX"},
      {5, "EXECUTE"},
      {26, "EXECUTE"},
      {88, "EXECUTE"},
      {102, "EXECUTE"},
      {245, "EXECUTE"},
      {165, "FETCH PREVIOUS"},
      {219, "SHUTDOWN DATABASE INTERFACE"},
      {224, "PREPARE WITH BIND VARIABLES"},
      {243, "PREPARE WITH BIND VARIABLES"},
      {248, "EXECUTE REMOTE PROCEDURE"},
  };
  // A title that needs some bit would fail at level 0, and one that a bit takes away would fail at
  // 0xFFFFFFFF, where all are set.
  for (uint32_t level : {0u, 1u, 3u, 4u, 6u, 0xFFFFFFFFu}) {
    Titles titles(level);
    for (const auto& c : cases) EXPECT_STREQ(c.title, titles.Of(c.code)) << c.code;
  }
}

TEST(OperationTitle, SixTitlesDependOnTheLevel) {
  // Runs in step with the titles below: codes[i] has all[i]. The order matters, because the loop
  // picks the deciding bit by position.
  const int32_t codes[] = {25, 53, 54, 55, 49, 226};
  const char* const all[] = {"BIND SELECT OUTPUT BUFFER (Gridlet)",
                             "GET NUMBER OF COLUMNS SELECTED",
                             "DESCRIBE SELECT",
                             "BIND SELECT OUTPUT BUFFER (Corvane)",
                             "DATE_STRING",
                             "DBHANDLE"};
  struct {
    uint32_t level;
    bool selectTitles;  // bit 1
    bool moreTitles;    // bit 2
  } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, false},
               {4, false, true},  {6, true, true},   {8, false, false}};
  for (const auto& c : cases) {
    Titles titles(c.level);
    for (int i = 0; i < 6; ++i) {
      // At level 4 the first four codes expect the empty string and the last two DATE_STRING and
      // DBHANDLE; level 6 gives all six.
      bool given = i < 4 ? c.selectTitles : c.moreTitles;
      EXPECT_STREQ(given ? all[i] : "", titles.Of(codes[i]))
          << "level " << c.level << ", code " << codes[i];
    }
  }
}

TEST(OperationTitle, OtherCodesHaveNoTitle) {
  // Level 7 sets both title bits, so an empty title here cannot come from a missing bit.
  Titles titles(7);
  for (int32_t code : {0, -1, 10, 18, 24, 249, 250, 271, 277, 1000, INT32_MIN, INT32_MAX}) {
    ASSERT_NE(nullptr, titles.Of(code));
    EXPECT_STREQ("", titles.Of(code)) << code;
  }
}

}  // namespace
