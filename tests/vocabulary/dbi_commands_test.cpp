/*
 * Holds the command vocabulary to values written out here: the name of a code, the empty string
 * for a code without one, and the two sets of codes with special traits. Samples check exact
 * spellings, while a sweep over 1 to 271 checks the form and the number of the names. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vocabulary/dbi_commands.h"

namespace {

TEST(DbiCommandName, NamesCodesOneTo271) {
  struct {
    int32_t code;
    const char* name;
  } cases[] = {
      {1, "DBI_COMMIT"},
      {3, "DBI_CONNECT"},
      {17, "DBI_LENGTH_MAX"},
      {19, "DBI_VALIDATE_IDENT"},
      {81, "DBI_SUPPORT_CLUSTERED_IDX "},  // its blank is part of the name
      {201, "DBI_GETFOREIGNKYOPTIONS"},
      {203, "DBI_SUPPORT_GLCURSOR"},
      {219, "DBI_SHUTDOWN_INTERFACE"},
      {242, "DBI_SUPPORT_REUSABLE_INPUT_PARM_BIND"},
      {255, "DBI_NOLOG_CREATETBL_SYNTAX"},
      {266, "DBI_NOLOG_CREATEIDX_SYNTAX"},
      {271, "DBI_ADJ_LOCAL_DB"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.name, DbiCommandName(c.code)) << c.code;
}

TEST(DbiCommandName, GapsAndCodesOutsideTheTableHaveTheEmptyName) {
  for (int32_t code :
       {18,  24,  27,  31,  32,  33,  36,  40,  41,  44, 50, 51,  68,  69,  91,        92,       93,
        134, 138, 152, 154, 160, 202, 256, 260, 265, 0,  -1, 272, 277, 278, INT32_MIN, INT32_MAX}) {
    // A code without a name must still give a string, not null: the sweep in the next test builds
    // a std::string straight from the result.
    ASSERT_NE(nullptr, DbiCommandName(code));
    EXPECT_STREQ("", DbiCommandName(code)) << code;
  }
}

TEST(DbiCommandName, EveryNameIsAnUpperCaseDbiName) {
  int named = 0;
  for (int32_t code = 1; code <= 271; ++code) {
    std::string name = DbiCommandName(code);
    if (name.empty()) continue;
    ++named;
    EXPECT_EQ(0u, name.find("DBI_")) << code;
    std::string body = code == 81 ? name.substr(0, name.size() - 1) : name;
    EXPECT_EQ(std::string::npos, body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
        << code;
  }
  // The loop skips empty names, so within this test only the count notices a lost one: 238 named
  // codes leave 33 of the 271 empty.
  EXPECT_EQ(238, named);
}

TEST(DbiCommandTraits, NoticeFreeAndOwnHeadingAreExactlyTheirCommands) {
  // 277 and 278 have no name, yet they are notice-free, so the sweep has to run past 271.
  const std::set<int32_t> noticeFree = {26, 52, 113, 116, 229, 277, 278};
  const std::set<int32_t> ownHeading = {3, 67};
  for (int32_t code = -2; code <= 300; ++code) {
    EXPECT_EQ(noticeFree.count(code) == 1, IsNoticeFreeCommand(code)) << code;
    EXPECT_EQ(ownHeading.count(code) == 1, HasOwnHeading(code)) << code;
  }
  EXPECT_FALSE(IsNoticeFreeCommand(INT32_MIN));
  EXPECT_FALSE(IsNoticeFreeCommand(INT32_MAX));
}

}  // namespace
