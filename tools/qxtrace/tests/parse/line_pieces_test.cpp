/*
 * Single lines go straight to the helpers that take timings, labels and length marks off a line's
 * end, or that read error, count, bind and detail lines, without a parser or a model. Each helper
 * writes into variables the test owns: the suffix helper also shortens the view it is given, and
 * the others return whether the line has their shape. Rows that must be refused, or left whole,
 * stand beside those that must be taken, because a helper that takes too much would cut into
 * statement text.
 */
#include "parse/line_pieces.h"

#include <gtest/gtest.h>

namespace qxtrace {
namespace {

struct SuffixCase {
  const char* line;
  const char* body;    // what stays
  const char* pieces;  // T<micros>, L<label>, N for " LENGTH=", in written order
};

TEST(TakeSuffixPieces, Cases) {
  const SuffixCase cases[] = {
      {"COMMIT: (0.042 MilliSeconds)", "COMMIT:", "T42"},
      {"COMMIT: (12.345 MilliSeconds)", "COMMIT:", "T12345"},
      {"COMMIT: (17 MilliSeconds)", "COMMIT:", "T17000"},
      {"COMMIT: (4294967.295 MilliSeconds)", "COMMIT:", "T4294967295"},
      {"COMMIT:(DBI_COMMIT) (0.042 MilliSeconds)", "COMMIT:", "LDBI_COMMIT T42"},
      {"X: (0.042 MilliSeconds) (0.126 MilliSeconds)", "X:", "T42 T126"},
      {"BLOB READ: COLUMN=C (0.042 MilliSeconds) LENGTH=-10", "BLOB READ: COLUMN=C", "T42 N"},
      {"B:(DBI_SELBIND) (0.042 MilliSeconds)(DBI_X)(DBI_Y )()()",
       "B:", "LDBI_SELBIND T42 LDBI_X LDBI_Y  L L"},
      // What a statement text may end with stays with it.
      {"SELECT NOW()", "SELECT NOW()", ""},
      {"SELECT NOW()(DBI_PREPARE) (0.001 MilliSeconds)", "SELECT NOW()", "LDBI_PREPARE T1"},
      {"WHERE LENGTH=5", "WHERE LENGTH=5", ""},
      {"WHERE A IN (1)", "WHERE A IN (1)", ""},
      // A negative elapsed time prints a fraction of many digits.
      {"EXECUTE: (0.18446744073709551574 MilliSeconds)", "EXECUTE:", "T0"},
      // Cut or malformed timings are text.
      {"COMMIT: (0.04", "COMMIT: (0.04", ""},
      {"COMMIT: (MilliSeconds)", "COMMIT: (MilliSeconds)", ""},
      {"COMMIT:(0.042 MilliSeconds)", "COMMIT:(0.042 MilliSeconds)", ""},
      {"COMMIT: (1.2.3 MilliSeconds)", "COMMIT: (1.2.3 MilliSeconds)", ""},
  };
  for (const SuffixCase& c : cases) {
    std::string_view body = c.line;
    SuffixPiece pieces[16];
    // `body` goes in as the whole line and comes back without its suffixes. The longest row has
    // six pieces, so 16 slots cut none off.
    const int count = TakeSuffixPieces(body, pieces, 16);
    std::string described;
    // The pieces are joined with blanks and compared as one string, which checks their number and
    // order too. "(DBI_Y )" keeps its own blank, hence the two blanks after LDBI_Y, and "()" is an
    // empty label, a bare L.
    for (int i = 0; i < count; ++i) {
      if (i > 0) described += ' ';
      if (pieces[i].kind == SuffixPiece::kTiming)
        described += "T" + std::to_string(pieces[i].timing.micros);
      if (pieces[i].kind == SuffixPiece::kLabel) described += "L" + std::string(pieces[i].label);
      if (pieces[i].kind == SuffixPiece::kLength) described += "N";
    }
    EXPECT_EQ(body, c.body) << c.line;
    EXPECT_EQ(described, c.pieces) << c.line;
  }
}

TEST(ParseErrorLine, Cases) {
  struct Case {
    const char* line;
    std::int64_t code;
    bool hasDbms;
    std::int64_t dbms;
    const char* text;
  };
  const Case cases[] = {
      {" Error 100 ", 100, false, 0, ""},
      {" Error -1 (rc 1205) : deadlock: try again : later", -1, true, 1205,
       "deadlock: try again : later"},
      {" Error 3 (rc -54)", 3, true, -54, ""},
      {" Error 7  : no transaction", 7, false, 0, "no transaction"},
  };
  for (const Case& c : cases) {
    // A new ErrorLine for each row, so that no value of the row before can satisfy the checks.
    // Without an "(rc ...)" the DBMS code is expected to be 0.
    ErrorLine error;
    ASSERT_TRUE(ParseErrorLine(c.line, error)) << c.line;
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.hasDbmsCode, c.hasDbms);
    EXPECT_EQ(error.dbmsCode, c.dbms);
    // Only the first " : " separates the text: "deadlock: try again : later" keeps its later
    // colons.
    EXPECT_EQ(error.text, c.text);
  }
  ErrorLine error;
  EXPECT_FALSE(ParseErrorLine(" Error x", error));
  EXPECT_FALSE(ParseErrorLine("Error 1 ", error));
}

TEST(DetailLines, Shapes) {
  bool rows = false;
  std::int64_t count = 0;
  ASSERT_TRUE(ParseCountLine("^ 12 Rows Affected ", rows, count));
  EXPECT_TRUE(rows);
  EXPECT_EQ(count, 12);
  ASSERT_TRUE(ParseCountLine("^ -1 Columns ", rows, count));
  EXPECT_FALSE(rows);
  EXPECT_FALSE(ParseCountLine("^ x Rows Affected ", rows, count));

  BindLine bind;
  ASSERT_TRUE(ParseBindLine("VCHAR Length=5 ID=P 1 *a *b*", bind));
  // The value starts at the first " *" and ends at the last star, so an identifier may hold a
  // blank and a value may hold stars.
  EXPECT_EQ(bind.identifier, "P 1");
  EXPECT_EQ(bind.value, "a *b");
  ASSERT_TRUE(ParseBindLine("DECIMAL Length=0 ID=NOPAY (NULL)", bind));
  EXPECT_TRUE(bind.isNull);
  ASSERT_TRUE(ParseBindLine("LONG Length=4 ID=P2 ", bind));
  EXPECT_FALSE(bind.hasValue);
  EXPECT_EQ(bind.identifier, "P2");
  EXPECT_FALSE(ParseBindLine("NOTATYPE Length=4 ID=P2 ", bind));

  for (const char* line :
       {",len=4,type=LONG,qxt=5", "name=ID,objid=7,len=4,type=LONG", "3 Bind Columns",
        "LONG Length=4", "YES, unique key found", " SYNTAX={oj}"}) {
    EXPECT_TRUE(IsPlainDetailLine(line)) << line;
  }
  // With an ID the LONG line is a bind line, no longer a plain detail.
  for (const char* line : {"name=x", "SELECT 1", "LONG Length=4 ID=P"})
    EXPECT_FALSE(IsPlainDetailLine(line)) << line;
}

}  // namespace
}  // namespace qxtrace
