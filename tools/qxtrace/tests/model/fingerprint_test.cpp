/*
 * Pins down how SQL texts become fingerprints: statements that differ only in case, layout or
 * literal values must give one text, others must stay apart, and the returned hash must tell the
 * values apart. One table of text pairs feeds two tests. The first compares the two fingerprints
 * directly; the second writes the same texts into a trace and checks the report's counts against
 * what the function gives. The other tests fix the exact output, the hash, the cut at the length
 * limit and double-byte characters. Where a trace is involved, the test writes a temporary file,
 * runs the program in process with --json and parses its output.
 */
#include "model/fingerprint.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "app/read_input.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// Two texts, and whether they are one statement with other values.
struct Pair {
  // Shown when the pair fails; it takes no part in the comparison.
  const char* rule;
  // The trace test writes this text twice and the other once, so a pair that must match adds 3 to
  // one fingerprint, and a pair that must differ adds 2 to one and 1 to the other.
  std::string a;
  std::string b;
  // False demands that the fingerprints differ, which catches a function that folds too much. The
  // trace test does not read this field.
  bool same;
};

std::vector<Pair> Pairs() {
  // A backslash in a standard string appears in both of its readings. In 'x\' AND B = 1 it is
  // plain, because the quote after it closes the string. In 'it\'s' AND ID = 1 the plain reading
  // would end the string early and leave the last quote open, so there it escapes.
  return {
      // Case.
      {"keywords and names in one case", "select name from emp where id = 1",
       "SELECT NAME FROM EMP WHERE ID = 2", true},
      {"quoted names keep their case", "SELECT \"Name\" FROM T", "SELECT \"NAME\" FROM T", false},
      // Layout.
      {"blank after an opening", "(select a from t)", "( select a from t )", true},
      {"blanks around an operator", "SELECT A FROM T WHERE ID=1", "SELECT A FROM T WHERE ID = 2",
       true},
      {"blank after a comma", "SELECT a,b FROM t", "SELECT a, b FROM t", true},
      {"blank before IN's list", "SELECT A FROM T WHERE X IN(4)", "SELECT A FROM T WHERE X IN (4)",
       true},
      {"blanks inside a call", "SELECT f( 1 ) FROM t", "SELECT f(2) FROM t", true},
      {"blank before a closing", "INSERT INTO T (ID, Value) VALUES (1, 2)",
       "INSERT INTO T (ID, Value ) VALUES (1,2)", true},
      {"line breaks and comments", "SELECT A\r\n  FROM T -- the table\r\n WHERE B = 1",
       "SELECT A /* x */ FROM T WHERE B = 2", true},
      // VALUES rows.
      {"rows of markers", "INSERT INTO T VALUES (?, ?), (?, ?)", "INSERT INTO T VALUES (?, ?)", true},
      {"rows of literals", "INSERT INTO T VALUES (1, 'a')",
       "INSERT INTO T VALUES (1, 'a'), (2, 'b'), (3, 'c')", true},
      {"VALUE for VALUES", "INSERT INTO T VALUE (1)", "INSERT INTO T VALUE (1), (2)", true},
      {"rows of numbered markers", "INSERT INTO T VALUES ($1, $2), ($3, $4)",
       "INSERT INTO T VALUES ($1, $2)", true},
      {"rows of markers of every kind", "INSERT INTO T VALUES ($1, :a, ?), ($2, :b, 3)",
       "INSERT INTO T VALUES ($1, :a, ?)", true},
      {"a marker's text inside a quoted name is no marker",
       "INSERT INTO T VALUES (\"a:b\", 1), (\"a:c\", 2)", "INSERT INTO T VALUES (\"a:b\", 1)",
       false},
      {"a call in a row is not a literal", "INSERT INTO T VALUES (NOW(), 1)",
       "INSERT INTO T VALUES (1, 1)", false},
      {"rows of another length", "INSERT INTO T VALUES (1, 2)", "INSERT INTO T VALUES (1, 2, 3)",
       false},
      // IN lists.
      {"IN of numbered markers", "SELECT A FROM T WHERE B IN ($1, $2, $3)",
       "SELECT A FROM T WHERE B IN ($1)", true},
      {"IN of named markers", "SELECT A FROM T WHERE B IN (:a, :b)",
       "SELECT A FROM T WHERE B IN (:a)", true},
      {"IN of ?", "SELECT A FROM T WHERE B IN (?, ?, ?)", "SELECT A FROM T WHERE B IN (?)", true},
      {"IN of signed literals", "SELECT A FROM T WHERE B NOT IN (-1, +2, 3)",
       "SELECT A FROM T WHERE B NOT IN (4)", true},
      {"an empty IN", "SELECT A FROM T WHERE B IN ()", "SELECT A FROM T WHERE B IN (1)", false},
      {"a comment inside a list", "SELECT A FROM T WHERE B IN (1, /* two */ 2)",
       "SELECT A FROM T WHERE B IN (3)", true},
      {"a typed literal in a list is no plain item", "SELECT A FROM T WHERE B IN (1, DATE '2024-01-01')",
       "SELECT A FROM T WHERE B IN (1, 2)", false},
      {"IN of a query", "SELECT A FROM T WHERE B IN (SELECT C FROM D)",
       "SELECT A FROM T WHERE B IN (1)", false},
      // Strings.
      {"dollar-quoted strings", "SELECT $$abc$$ FROM T", "SELECT $tag$x$$y$tag$ FROM T", true},
      {"a quote inside a dollar-quoted string", "SELECT $a$ it's $b$ $a$, 1 FROM T",
       "SELECT 'x', 2 FROM T", true},
      {"comments inside strings, strings inside comments",
       "SELECT '/* x */', 1 /* 'y' */ FROM T", "SELECT '--', 2 FROM T", true},
      {"a comment mark inside a quoted name", "SELECT \"a--b\" FROM T", "SELECT \"a\" FROM T",
       false},
      {"kinds of strings", "SELECT N'x', X'0A', B'101', U&'d' FROM T",
       "SELECT 'a', 'b', 'c', 'e' FROM T", true},
      {"E'' escapes its quote", "SELECT A FROM T WHERE N = E'it\\'s' AND B = 1",
       "SELECT A FROM T WHERE N = 'x' AND B = 2", true},
      {"a backslash is plain in a standard string", "SELECT A FROM T WHERE N = 'x\\' AND B = 1",
       "SELECT A FROM T WHERE N = 'y' AND B = 2", true},
      {"left open otherwise: the form where it escapes", "SELECT A FROM T WHERE N = 'it\\'s' AND ID = 1",
       "SELECT A FROM T WHERE N = 'x' AND ID = 2", true},
      {"what follows an escaped quote stays", "SELECT A FROM T WHERE N = 'x\\'y' AND B = 1",
       "SELECT A FROM T WHERE N = 'x\\'y' AND C = 1", false},
      {"a string left open at the end", "SELECT A FROM T WHERE N = 'abc",
       "SELECT A FROM T WHERE N = 'de", true},
      // Values that are words.
      {"NULL as a value", "UPDATE T SET A = NULL WHERE B = 1", "UPDATE T SET A = 7 WHERE B = 2",
       true},
      {"TRUE and FALSE as values", "UPDATE T SET A = TRUE", "UPDATE T SET A = false", true},
      {"IS NULL and IS NOT NULL", "SELECT A FROM T WHERE B IS NULL",
       "SELECT A FROM T WHERE B IS NOT NULL", false},
      {"IS NULL is no comparison", "SELECT A FROM T WHERE B IS NULL",
       "SELECT A FROM T WHERE B = 1", false},
      {"IS TRUE and IS FALSE", "SELECT A FROM T WHERE B IS TRUE",
       "SELECT A FROM T WHERE B IS FALSE", false},
      // Signs.
      {"a sign after SELECT", "SELECT -1 FROM T", "SELECT 1 FROM T", true},
      {"a sign after THEN", "SELECT CASE WHEN A THEN -1 ELSE 0 END FROM T",
       "SELECT CASE WHEN A THEN 1 ELSE 0 END FROM T", true},
      {"signs in BETWEEN", "SELECT A FROM T WHERE B BETWEEN -1 AND -2",
       "SELECT A FROM T WHERE B BETWEEN 1 AND 2", true},
      {"a sign apart from its number", "SELECT A FROM T WHERE B = - 1",
       "SELECT A FROM T WHERE B = 1", true},
      {"a sign after an opening and a comma", "SELECT F(-1, -2) FROM T", "SELECT F(1, 2) FROM T",
       true},
      {"a minus between operands stays", "SELECT A - 1 FROM T", "SELECT A + 1 FROM T", false},
      // Numbers.
      {"binary, octal and hexadecimal numbers", "SELECT 0b1010, 0o17, 0x1F FROM T",
       "SELECT 1, 2, 3 FROM T", true},
      {"numbers with _, exponents and points", "SELECT 1_000_000, 1e-5, .5, 5001., 0e0 FROM T",
       "SELECT 1, 2, 3, 4, 5.001 FROM T", true},
      // Names.
      {"quoted names keep their digits", "SELECT * FROM `table-1`", "SELECT * FROM `table-2`",
       false},
      {"\"t1\" and \"t2\"", "SELECT * FROM \"t1\"", "SELECT * FROM \"t2\"", false},
      {"names that start with digits", "SELECT 123foo FROM T", "SELECT 456foo FROM T", false},
      // As they were.
      {"column order", "SELECT A, B FROM T", "SELECT B, A FROM T", false},
      {"AND order", "SELECT A FROM T WHERE A = 1 AND B = 2", "SELECT A FROM T WHERE B = 2 AND A = 1",
       false},
      {"schema names", "SELECT A FROM S1.T", "SELECT A FROM S2.T", false},
      {"casts", "SELECT CAST(A AS INT) FROM T", "SELECT CAST(A AS CHAR) FROM T", false},
      {"a select list of another length", "SELECT 1, 2", "SELECT 1, 2, 3", false},
      {"digits inside unquoted names", "SELECT A FROM ORDERS_2024_01", "SELECT A FROM ORDERS_2024_02",
       false},
      {"LIMIT forms", "SELECT A FROM T LIMIT 10", "SELECT A FROM T LIMIT 10 OFFSET 5", false},
      {"LIMIT of two", "SELECT A FROM T LIMIT 5, 10", "SELECT A FROM T LIMIT 10", false},
  };
}

TEST(Fingerprint, PairsOfTexts) {
  // Both strings are reused for every pair, so each call has to replace what they held. Leftovers
  // of a pair that differs would spoil the next pair that must be equal.
  std::string a;
  std::string b;
  for (const Pair& pair : Pairs()) {
    Fingerprint(pair.a, a);
    Fingerprint(pair.b, b);
    // A minus between operands shows why both directions matter: A - 1 gives A - ? and A + 1 gives
    // A + ?, so the value is gone but the operator still separates them.
    if (pair.same)
      EXPECT_EQ(a, b) << pair.rule << ": " << pair.a << " | " << pair.b;
    else
      EXPECT_NE(a, b) << pair.rule << ": " << pair.a << " | " << pair.b;
  }
}

// Stricter than a pair, which only tells whether two results agree and not what they look like.
struct Case {
  const char* text;
  const char* fingerprint;
};

// What a reader sees: readable SQL, one layout.
TEST(Fingerprint, WhatTheReportShows) {
  // The inputs need not be whole statements; many start at WHERE. In A = -5 the sign follows an
  // operator, belongs to the value and vanishes with it, while D - 5 and F-1 keep theirs as D - ?
  // and F - ?. A list of markers keeps its first one, so ($1,$2) becomes ($1), and a row with a
  // call in it is not folded into its neighbour.
  const Case cases[] = {
      {"select name from emp where name = 'O''Hara'", "SELECT NAME FROM EMP WHERE NAME = ?"},
      {"SELECT T1.COL2, \"Name 9\", `x-1` FROM T1", "SELECT T1.COL2, \"Name 9\", `x-1` FROM T1"},
      {"WHERE X = :p1 AND Y = ? AND Z = @v2 AND W = $1", "WHERE X = :P1 AND Y = ? AND Z = @V2 AND W = $1"},
      {"WHERE A = -5 AND C = D - 5 AND E = F-1", "WHERE A = ? AND C = D - ? AND E = F - ?"},
      {"  SELECT\r\n\tCOUNT( * ),T.*,X::int -- the first\r\n  FROM /* a comment */ T  ;",
       "SELECT COUNT(*), T.*, X::INT FROM T;"},
      {"SELECT A/*x*/FROM T", "SELECT A FROM T"},
      {"WHERE ID IN (1, 2, 3) AND X NOT IN ('a','b') AND Y in(7) AND Z IN ($1,$2)",
       "WHERE ID IN (?) AND X NOT IN (?) AND Y IN (?) AND Z IN ($1)"},
      {"WHERE ID IN ((1, 2), (3, 4))", "WHERE ID IN ((?, ?), (?, ?))"},
      {"insert into t(a,b) values (1,'x'),(2,'y') on duplicate key update b=values(b)",
       "INSERT INTO T(A, B) VALUES (?, ?) ON DUPLICATE KEY UPDATE B = VALUES (B)"},
      {"INSERT INTO T VALUES (1, NOW()), (2, 3)", "INSERT INTO T VALUES (?, NOW()), (?, ?)"},
      {"WHERE A IS NOT NULL AND B = null AND C IS TRUE", "WHERE A IS NOT NULL AND B = ? AND C IS TRUE"},
      {"SELECT 0b1010, 123foo, 0x1G FROM 456foo", "SELECT ?, 123FOO, 0X1G FROM 456FOO"},
      {"SELECT 'abc", "SELECT ?"},
      {"SELECT A /* open", "SELECT A"},
      {"", ""},
  };
  // Shared by all cases. The last one, an empty text, comes after a case that leaves SELECT A
  // here, so it also checks that the output is emptied.
  std::string out;
  for (const Case& c : cases) {
    Fingerprint(c.text, out);
    EXPECT_EQ(out, c.fingerprint) << c.text;
  }
}

// The hash of the literal values: the same for texts that differ only in
// layout, comments and case, another for other values in the same places.
TEST(Fingerprint, LiteralValues) {
  // Only receives the fingerprints, which this test does not look at; the returned hashes are what
  // it compares.
  std::string out;
  // A marker is no literal, so this is the hash of a statement without values.
  const std::uint64_t none = Fingerprint("DELETE FROM EMP WHERE ID = ?", out);
  // The 7 stands in a comment and must not be hashed as a value.
  EXPECT_EQ(Fingerprint("delete  from EMP /* req 7 */ where ID=?", out), none);
  const std::uint64_t one = Fingerprint("SELECT A FROM T WHERE B IN (1, 2) AND C = 'x'", out);
  EXPECT_EQ(Fingerprint("select a from t where b in (1,2) and c='x' -- again", out), one);
  EXPECT_NE(Fingerprint("SELECT A FROM T WHERE B IN (1, 3) AND C = 'x'", out), one);
  // Both lists shrink to IN (?) in the fingerprint, yet the hash must still cover every item that
  // was folded away.
  EXPECT_NE(Fingerprint("SELECT A FROM T WHERE B IN (1) AND C = 'x'", out), one);
  // The values 1 and 2 written one after the other have the same characters as 12, so the hash has
  // to keep the borders between values.
  EXPECT_NE(Fingerprint("SELECT A FROM T WHERE B IN (12) AND C = 'x'", out), one);
  // Case is folded in keywords and names only; inside a string it is part of the value.
  EXPECT_NE(Fingerprint("SELECT A FROM T WHERE B IN (1, 2) AND C = 'X'", out), one);
  // The fingerprint drops the sign, B = ? for both, but the hash must keep it. Both calls write to
  // the same string in no fixed order, which is harmless because only the returned hashes are
  // compared.
  EXPECT_NE(Fingerprint("SELECT A FROM T WHERE B = -1", out),
            Fingerprint("SELECT A FROM T WHERE B = 1", out));
}

// Two texts of more than 1 MiB that differ only in their blanks: one
// fingerprint, cut at its limit, through the function and through a trace.
TEST(Fingerprint, LongTextsAreCutAfterTheirBlanksCollapse) {
  std::string narrow = "SELECT A";
  std::string wide = "SELECT    A";
  // Each round adds 2 bytes to the narrow text and 7 to the wide one, and both should come out as
  // a comma, one blank and B. A limit applied to the raw bytes would keep fewer columns of the
  // wide text.
  for (int i = 0; i < 550000; ++i) {
    narrow += ",B";
    wide += " ,\r\n  B";
  }
  // The two texts end in different tables, so their fingerprints can be equal only if the cut
  // falls before this point.
  narrow += " FROM T1";
  wide += " FROM T2";
  // The narrow text has 8 + 550000 * 2 + 8 = 1100016 bytes, against 1048576 in 1 MiB.
  ASSERT_GT(narrow.size(), std::size_t(1) << 20);
  std::string a;
  std::string b;
  Fingerprint(narrow, a);
  Fingerprint(wide, b);
  EXPECT_EQ(a.size(), kFingerprintLimit);
  EXPECT_EQ(a, b);

  const std::string prefix = "(5a10c0): ";
  std::string trace = "/*---------------------------------------------------*/\r\n" + prefix +
                      "CONNECT TO TRACE SAMPLE:\r\n";
  // Pointers spare a copy of texts of megabytes. The wide text brings its own line breaks, so in
  // the trace it runs over 550001 lines, of which only the first has the prefix.
  for (const std::string* text : {&narrow, &wide})
    trace += prefix + "PREPARE:\r\n" + prefix + *text + " (0.100 MilliSeconds)\r\n";
  const std::string path = TestTempPath("long_texts.trace");
  WriteFileBytes(path, trace);
  for (const char* threads : {"1", "3"}) {
    const RunResult result = RunInProcess({path, "--json", "-j", threads});
    // Stops here on a failed run, whose output may not parse as JSON.
    ASSERT_EQ(result.code, 0) << result.err;
    const nlohmann::json report = nlohmann::json::parse(result.out);
    // Both texts must fall into one statement counted twice. The check also guards the index 0
    // below.
    ASSERT_EQ(report["statements"].size(), 1u) << "-j " << threads;
    EXPECT_EQ(report["statements"][0]["count"], 2) << "-j " << threads;
  }
}

// The third argument of the first call turns on the reading of two-byte characters; the last call
// leaves it out. The characters are written as byte escapes, so the encoding of the source does
// not matter.
TEST(Fingerprint, DoubleByteTextsKeepTheirCharacters) {
  // Code page 932: "表" and "ソ" end with the byte of a backslash, "ャ" with
  // an "a", "ア" with an "A": none may end a string, split a word or change
  // its case.
  const std::string table = "\x95\x5c";
  // Placed right before the closing quote of an E'' string: read byte by byte, its second byte
  // would escape that quote and the string would swallow the rest of the condition.
  const std::string so = "\x83\x5c";
  // Raising its second byte from 61 to 41 would turn it into the character below, a different
  // name.
  const std::string ya = "\x83\x61";
  const std::string a = "\x83\x41";
  std::string out;
  Fingerprint("select " + a + "1, " + ya + "x from " + table + " where x = E'" + so +
                  "' and y = 3",
              out, true);
  // The x after the two-byte character is still raised to X, so only the character's own bytes are
  // exempt from the change of case.
  EXPECT_EQ(out, "SELECT " + a + "1, " + ya + "X FROM " + table + " WHERE X = ? AND Y = ?");
  // In the other code pages a backslash after a letter of 0x80 and above
  // still escapes.
  Fingerprint("SELECT A FROM T WHERE N = E'caf\xe9\\'s' AND B = 1", out);
  // The byte E9 could also begin a two-byte character in code page 932. Read that way here, it
  // would take the backslash with it, and the string would end before the s.
  EXPECT_EQ(out, "SELECT A FROM T WHERE N = ? AND B = ?");
}

// The same pairs through a trace: each text a statement of its own, some
// of several lines and some repeated (the fingerprint cache), read in
// pieces at every -j. The statements are the fingerprints the function
// gives, with their counts.
TEST(Fingerprint, PairsThroughATrace) {
  const std::string prefix = "(5a10c0): ";
  std::string trace = "/*---------------------------------------------------*/\r\n" + prefix +
                      "CONNECT TO TRACE SAMPLE:\r\n" + prefix +
                      "USERID=app (0.500 MilliSeconds)\r\n";
  // Counts add up over the whole table because pairs share fingerprints: the pairs "IN of ?" and
  // "a comment inside a list" each add 3 to the same one.
  std::map<std::string, int> expected;
  std::string fingerprint;
  for (const Pair& pair : Pairs()) {
    // The first text comes again after the second, so each pair has a repeat that is not directly
    // behind its original.
    for (const std::string* text : {&pair.a, &pair.b, &pair.a}) {
      // The lines after a text's first are written as they are.
      trace += prefix + "PREPARE:\r\n" + prefix + *text + " (0.100 MilliSeconds)\r\n";
      Fingerprint(*text, fingerprint);
      ++expected[fingerprint];
    }
  }
  const std::string path = TestTempPath("pairs.trace");
  WriteFileBytes(path, trace);
  ReadingHooks hooks;
  // Small pieces cut even this short trace many times, so that statements and their continuation
  // lines fall across the borders.
  hooks.pieceBytes = 700;
  for (const char* threads : {"1", "2", "3", "8"}) {
    // The limit of 1000 is far above the two fingerprints a pair can give at most, so the report
    // leaves none out.
    const RunResult result = RunInProcess({path, "--json", "--top", "1000", "-j", threads}, &hooks);
    ASSERT_EQ(result.code, 0) << result.err;
    const nlohmann::json report = nlohmann::json::parse(result.out);
    std::map<std::string, int> found;
    for (const nlohmann::json& s : report["statements"])
      found[s["fingerprint"].get<std::string>()] += s["count"].get<int>();
    // Looking up a fingerprint the report lacks inserts it with a count of 0, which fails here
    // against an expected count of at least 1.
    for (const auto& [text, count] : expected)
      EXPECT_EQ(found[text], count) << text << " at -j " << threads;
    // After the loop the map holds every expected fingerprint, so a larger size means that the
    // report has one the function did not give. Checked before the loop, one missing and one
    // surplus would cancel out.
    EXPECT_EQ(found.size(), expected.size()) << "-j " << threads;
    EXPECT_EQ(report["summary"]["fingerprint_version"], kFingerprintVersion);
  }
}

}  // namespace
}  // namespace qxtrace
