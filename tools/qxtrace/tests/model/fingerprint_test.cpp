#include "model/fingerprint.h"

#include <gtest/gtest.h>

namespace qxtrace {
namespace {

struct Case {
  const char* text;
  const char* fingerprint;
};

TEST(Fingerprint, Cases) {
  const Case cases[] = {
      // Literals of every kind, and what stays as written.
      {"SELECT * FROM EMP WHERE ID = 42", "SELECT * FROM EMP WHERE ID = ?"},
      {"select name from emp where name = 'O''Hara'", "select name from emp where name = ?"},
      {"WHERE A = 1.5e-3 AND B = .5 AND C = 0x1F AND D = N'x' AND E = X'0A'",
       "WHERE A = ? AND B = ? AND C = ? AND D = ? AND E = ?"},
      {"SELECT T1.COL2, \"Name 9\" FROM T1", "SELECT T1.COL2, \"Name 9\" FROM T1"},
      {"WHERE X = :p1 AND Y = ? AND Z = @v2", "WHERE X = :p1 AND Y = ? AND Z = @v2"},
      // Signs belong to the literal only where no operand stands before.
      {"WHERE A = -5 AND B IN (-1, +2) AND C = D - 5 AND E = F-1",
       "WHERE A = ? AND B IN (?) AND C = D - ? AND E = F-?"},
      // White space and comments.
      {"  SELECT\r\n\tA -- the first\r\n  FROM /* a comment */ T  ", "SELECT A FROM T"},
      {"SELECT A/*x*/FROM T", "SELECT A FROM T"},
      {"SELECT '-- not a comment', '/* nor this */' FROM T", "SELECT ?, ? FROM T"},
      // IN lists.
      {"WHERE ID IN (1, 2, 3) AND X NOT IN ('a','b') AND Y in(7)",
       "WHERE ID IN (?) AND X NOT IN (?) AND Y in(?)"},
      {"WHERE ID IN ((1, 2), (3, 4))", "WHERE ID IN ((?, ?), (?, ?))"},
      {"SELECT PIN (1, 2) FROM T", "SELECT PIN (?, ?) FROM T"},
      // Unterminated strings and comments run to the end.
      {"SELECT 'abc", "SELECT ?"},
      {"SELECT A /* open", "SELECT A"},
      {"", ""},
  };
  std::string out;
  for (const Case& c : cases) {
    Fingerprint(c.text, out);
    EXPECT_EQ(out, c.fingerprint) << c.text;
  }
}

TEST(Fingerprint, DoubleByteTextsKeepTheirCharacters) {
  // Code page 932: "表" ends with the byte of a backslash and "ソ" too; the
  // second byte of "ア" is an "A": none of them may end a string or split a
  // name from a number.
  const std::string table = "\x95\x5c";
  const std::string so = "\x83\x5c";
  const std::string a = "\x83\x41";
  std::string out;
  Fingerprint("SELECT " + a + "1 FROM " + table + " WHERE X = '" + so + "' AND Y = 3", out);
  EXPECT_EQ(out, "SELECT " + a + "1 FROM " + table + " WHERE X = ? AND Y = ?");
}

}  // namespace
}  // namespace qxtrace
