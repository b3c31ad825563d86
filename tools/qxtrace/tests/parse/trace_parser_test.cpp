// The parser's rules, each on the smallest trace that shows it.
#include "parse/trace_parser.h"

#include <gtest/gtest.h>

#include "support/memory_source.h"

namespace qxtrace {
namespace {

// Two request prefixes, so two connections. The tests write lines of one between lines of the
// other to show which request a later line belongs to.
const std::string kA = "(d01640): ";
const std::string kB = "(d01c58): ";

// The break goes before each line, so the input begins with an empty line and its last line ends
// with the input, without a break of its own.
std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += "\r\n" + line;
  return bytes;
}

// A model to parse into and look results up in. `slowest` is the number of slowest requests the
// model is to keep; only the ranking test passes its own.
struct Parsed {
  explicit Parsed(std::size_t slowest = 100) : model(Selection(), slowest) {}
  Model model;
  const CommandStats& Command(const char* title) const {
    return model.Commands()[FindTitle(title)];
  }
  // Looks a statement up by its fingerprint, in which a literal has become a question mark: the
  // trace's "SELECT 1" is found as "SELECT ?". The result is null when no statement matches, so a
  // test asserts on it before reading its figures.
  const StatementStats* Statement(const std::string& fingerprint) const {
    for (const StatementStats& s : model.Statements()) {
      if (s.fingerprint.text == fingerprint) return &s;
    }
    return nullptr;
  }
};

// Feeds the lines in order to a parser that writes into `parsed.model`. The last line may leave a
// request open, so the expectations may be read only after Finish.
void Parse(Parsed& parsed, const std::vector<std::string>& lines) {
  MemorySource source(Lines(lines), 1 << 20);
  LineReader reader(source);
  TraceParser parser(parsed.model, 0);
  Line line;
  while (reader.Next(line)) parser.Feed(line);
  parser.Finish();
}

TEST(TraceParser, ReopenedLineIsTheRestOfTheRequest) {
  Parsed p;
  // The first COMMIT has no timing yet when the other connection writes, so the second COMMIT line
  // completes it with 42 microseconds. By then it is timed, and the third line opens a new request
  // with 50. That gives two requests and 92 microseconds, where one request per line would give
  // three.
  Parse(p, {kA + "COMMIT:", kB + "ROLLBACK: (0.126 MilliSeconds)",
            kA + "COMMIT: (0.042 MilliSeconds)", kA + "COMMIT: (0.050 MilliSeconds)"});
  EXPECT_EQ(p.Command("COMMIT").count, 2u);
  EXPECT_EQ(p.Command("COMMIT").totalMicros, 92u);
  EXPECT_EQ(p.Command("ROLLBACK").totalMicros, 126u);
  EXPECT_EQ(p.model.Input().unattributedTimings, 0u);
}

TEST(TraceParser, ReopenedStatementAndConnect) {
  Parsed p;
  Parse(p,
        {kA + "CONNECT TO TRACE ODBC:", kA + "USERID=u", kB + "COMMIT: (1.000 MilliSeconds)",
         kA + "CONNECT TO TRACE ODBC: (2.000 MilliSeconds)", kA + "PREPARE:", kA + "SELECT 1",
         kB + "COMMIT: (1.000 MilliSeconds)", kA + "PREPARE:(DBI_PREPARE) (3.000 MilliSeconds)"});
  // The second connection has no connect line here; its first COMMIT is enough to start it.
  EXPECT_EQ(p.model.Connections().size(), 2u);
  EXPECT_EQ(p.Command("CONNECT").count, 1u);
  EXPECT_EQ(p.Command("CONNECT").totalMicros, 2000u);
  EXPECT_EQ(p.Command("PREPARE").count, 1u);
  ASSERT_NE(p.Statement("SELECT ?"), nullptr);
  // The time on the reopened PREPARE line must reach the statement whose text came before the
  // interruption, not only the command's figures.
  EXPECT_EQ(p.Statement("SELECT ?")->figures.totalMicros, 3000u);
}

// The lines the module reopens, one of each kind, each after a line of the
// other connection.
TEST(TraceParser, EveryKindOfReopenedLine) {
  // Each kind has its own small timing, so a total that is off points to the kind that was not
  // joined. The other connection's line between the two halves is timed itself and must not take
  // or lose any time.
  Parsed p;
  const std::string b = kB + "COMMIT: (1.000 MilliSeconds)";
  Parse(p, {kA + "TABLE INFORMATION: TABLE=EMP OWNER=SYS",
            b,
            kA + "TABLE INFORMATION: (0.010 MilliSeconds)",
            kA + " UNIQUE KEY CHECK: TABLE=EMP",
            b,
            kA + " UNIQUE KEY CHECK: (0.020 MilliSeconds)",
            kA + "BLOB READ: COLUMN=C TABLE=T CLAUSE=W",
            b,
            kA + "BLOB READ: (0.030 MilliSeconds) LENGTH=1234",
            kA + "BLOB READ: COLUMN=C TABLE=T CLAUSE=W",
            b,
            kA + "BLOB READ: LENGTH=5",
            kA + "DIALOG CONNECT TO TRACE " + std::string(300, 'X') + ":",
            b,
            kA + "DIALOG CONNECT TO TRACE " + std::string(120, 'X') + ": (0.040 MilliSeconds)",
            kA + "VCHAR Length=1 ID=P *v*",
            b,
            kA + "BIND VALUES: (0.050 MilliSeconds)",
            b,
            kA + "BIND VALUES:(DBI_BIND_FOR_INPUT_PARMS) (0.060 MilliSeconds)",
            kA + "a message",
            b,
            kA + "(DBI_DEBUG_MESSAGE) (0.070 MilliSeconds)",
            b,
            kA + "(DBI_SUPPORT_CLUSTERED_IDX )",
            kA + "",
            " Error -1 (rc 1009) : unknown"});
  EXPECT_EQ(p.Command("TABLE INFORMATION").totalMicros, 10u);
  EXPECT_EQ(p.Command("UNIQUE KEY CHECK").totalMicros, 20u);
  // The second BLOB READ is reopened by a line with a length but no timing. It counts as a request
  // and adds no time, so the total stays at the first one's 30.
  EXPECT_EQ(p.Command("BLOB READ").count, 2u);
  EXPECT_EQ(p.Command("BLOB READ").totalMicros, 30u);
  // The reopened line carries a shorter name than the first, 120 characters against 300, and still
  // has to be taken as the same connect.
  EXPECT_EQ(p.Command("DIALOG CONNECT").count, 1u);
  EXPECT_EQ(p.Command("DIALOG CONNECT").totalMicros, 40u);
  // The VCHAR line opens a bind request without a title, and the first BIND VALUES line completes
  // it with 50. Being timed, it cannot be reopened again, so the next BIND VALUES line is a second
  // request with 60, together 110.
  EXPECT_EQ(p.Command("BIND VALUES").count, 2u);
  EXPECT_EQ(p.Command("BIND VALUES").totalMicros, 110u);
  EXPECT_EQ(p.Command("(message)").count, 1u);
  EXPECT_EQ(p.Command("(message)").totalMicros, 70u);
  EXPECT_EQ(p.model.Errors(), 1u);
  EXPECT_EQ(p.model.Input().unattributedTimings, 0u);
}

TEST(TraceParser, TimingOnAnotherConnectionsLineIsNeverTheirs) {
  Parsed p;
  // COMMIT is still open and untimed when the other connection's row line brings a timing. That
  // connection's fetch already has its 200, so the 300 is counted as unattributed instead of going
  // to the open COMMIT.
  Parse(p, {kA + "COMMIT:", kB + "FETCH NEXT: (0.200 MilliSeconds)",
            kB + "\tID=9 (0.300 MilliSeconds)"});
  EXPECT_EQ(p.Command("FETCH NEXT").totalMicros, 200u);
  EXPECT_EQ(p.Command("COMMIT").count, 1u);
  EXPECT_EQ(p.Command("COMMIT").totalMicros, 0u);
  EXPECT_EQ(p.model.Input().unattributedTimings, 1u);
  EXPECT_EQ(p.model.Input().unattributedMicros, 300u);
}

TEST(TraceParser, ExecuteWithAndWithoutTextWhenUntimed) {
  Parsed p;
  // Timing off: "EXECUTE:" is followed by its text, or by the next request.
  Parse(p, {kA + "PREPARE:", kA + "SELECT 1", kA + "EXECUTE:", kA + "FETCH NEXT:", kA + "EXECUTE:",
            kA + "DELETE FROM T", kA + "EXECUTE:", kA + "", " Error -1 (rc 5) : failed"});
  EXPECT_EQ(p.Command("EXECUTE").count, 3u);
  ASSERT_NE(p.Statement("SELECT ?"), nullptr);
  ASSERT_NE(p.Statement("DELETE FROM T"), nullptr);
  // The one fetch without an error counts as a row, though no column line follows it.
  EXPECT_EQ(p.Statement("SELECT ?")->figures.rows, 1u);
  // The last EXECUTE has no text of its own, so it belongs to the statement executed before it,
  // and so does its error.
  EXPECT_EQ(p.Statement("DELETE FROM T")->figures.errors, 1u);
}

TEST(TraceParser, BindValuesOpenTheirOwnRequest) {
  Parsed p;
  // The timings are powers of two, so a sum shows which of them went into it. The second timing on
  // the LONG line finds its request already timed and stays unattributed: 1 + 2 + 8 + 16 = 27
  // milliseconds for the statement, without the 4.
  Parse(p, {kA + "PREPARE WITH BIND VARIABLES:",
            kA + "INSERT INTO T VALUES (?, ?) (1.000 MilliSeconds)", kA + "VCHAR Length=1 ID=A *x*",
            kA + "LONG Length=4 ID=B  (2.000 MilliSeconds) (4.000 MilliSeconds)",
            kA + "EXECUTE: (8.000 MilliSeconds)",
            kA + "VCHAR Length=1 ID=A *y* (16.000 MilliSeconds)"});
  EXPECT_EQ(p.Command("BIND VALUES").count, 2u);
  EXPECT_EQ(p.model.Input().unattributedMicros, 4000u);
  const StatementStats* insert = p.Statement("INSERT INTO T VALUES (?, ?)");
  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(insert->figures.totalMicros, 27000u);
  // The example shows the first bind request's values.
  EXPECT_EQ(insert->example.text, "INSERT INTO T VALUES (?, ?)\n/* binds: A VCHAR 'x', B LONG */");
}

TEST(TraceParser, LabelsShowRequestsWithoutTitle) {
  Parsed p;
  // An untitled request's error is not the statement's; a silent but timed
  // request (bind values without lines) takes its own timing.
  Parse(p, {kA + "PREPARE:", kA + "SELECT 1(DBI_PREPARE) (1.000 MilliSeconds)(DBI_SUPPORT_RPC)",
            kA + "", " Error -1 (rc 1009) : unknown",
            kA + "FETCH NEXT:(DBI_FETCHNEXT) (1.000 MilliSeconds)(DBI_BIND_FOR_INPUT_PARMS) (2.000 "
                 "MilliSeconds)"});
  const StatementStats* select = p.Statement("SELECT ?");
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->figures.errors, 0u);
  EXPECT_EQ(p.model.Errors(), 1u);
  EXPECT_EQ(p.Command("BIND VALUES").totalMicros, 2000u);
  // The prepare's 1 millisecond, the fetch's 1 and the silent bind request's 2.
  EXPECT_EQ(select->figures.totalMicros, 4000u);
}

// A run counts its execute requests; a run without one (a query that its
// prepare runs) is one execution, and so is the prepare of a query fetched
// before it was executed again (as the server counts its calls).
TEST(TraceParser, ExecutionsOfARun) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // A run begins with a prepare, or with an execute that brings its own text; `executions` is
    // the sum over the statement's runs.
    std::uint64_t runs;
    std::uint64_t executions;
  };
  const std::string ms = " (1.000 MilliSeconds)";
  // In "two runs, one executed twice" the first run has two executes and the second none, which
  // counts as one: three in all. A successful fetch before the first execute adds one for the
  // prepare; a failed fetch, or one after the execute, adds nothing.
  const std::vector<Case> cases = {
      {"a query, no execute",
       {kA + "PREPARE:", kA + "SELECT 1" + ms, kA + "FETCH NEXT:" + ms},
       1,
       1},
      {"prepared once, run three times with new values",
       {kA + "PREPARE WITH BIND VARIABLES:", kA + "INSERT INTO T VALUES (?)",
        kA + "LONG Length=4 ID=P1 *1*" + ms, kA + "EXECUTE:" + ms,
        kA + "LONG Length=4 ID=P1 *2*" + ms, kA + "EXECUTE:" + ms,
        kA + "LONG Length=4 ID=P1 *3*" + ms, kA + "EXECUTE:" + ms},
       1,
       3},
      {"an execute that carries its text, twice",
       {kA + "EXECUTE:", kA + "DELETE FROM T" + ms, kA + "EXECUTE:", kA + "DELETE FROM T" + ms},
       2,
       2},
      {"two runs, one executed twice",
       {kA + "PREPARE:", kA + "UPDATE T SET A = 1" + ms, kA + "EXECUTE:" + ms, kA + "EXECUTE:" + ms,
        kA + "PREPARE:", kA + "UPDATE T SET A = 2" + ms},
       2,
       3},
      {"a query fetched, then executed and fetched again",
       {kA + "PREPARE:", kA + "SELECT 1" + ms, kA + "FETCH NEXT:" + ms, kA + "EXECUTE:" + ms,
        kA + "FETCH NEXT:" + ms},
       1,
       2},
      {"a fetch that failed before the execute shows no run",
       {kA + "PREPARE:", kA + "UPDATE T SET A = 1" + ms, kA + "FETCH NEXT:" + ms, kA + "",
        " Error -1  : the statement returns no rows", kA + "EXECUTE:" + ms},
       1,
       1},
      {"a query executed before its first fetch",
       {kA + "PREPARE:", kA + "SELECT 1" + ms, kA + "EXECUTE:" + ms, kA + "FETCH NEXT:" + ms,
        kA + "EXECUTE:" + ms, kA + "FETCH NEXT:" + ms},
       1,
       2},
      {"another connection's execute is not the run's",
       {kA + "PREPARE:", kA + "UPDATE T SET A = 1" + ms, kB + "EXECUTE:" + ms,
        kA + "EXECUTE:" + ms},
       1,
       1},
  };
  for (const Case& c : cases) {
    Parsed p;
    Parse(p, c.lines);
    // The two UPDATE texts differ only in a literal, so they share one fingerprint. The assertion
    // also guards the index below.
    ASSERT_EQ(p.model.Statements().size(), 1u) << c.what;
    const StatementStats& s = p.model.Statements()[0];
    EXPECT_EQ(s.figures.count, c.runs) << c.what;
    EXPECT_EQ(s.figures.executions, c.executions) << c.what;
  }
}

// Several requests on one line (labels of requests that wrote nothing
// else) rank, when equally slow, in the order they were written, also when
// only a few are kept.
TEST(TraceParser, EquallySlowRequestsOfOneLineRankInTheirOrder) {
  const std::string ms = " (1.000 MilliSeconds)";
  std::string line = kA + "COMMIT:(DBI_COMMIT)" + ms;
  // The expected ranking, built in step with the line: COMMIT first, then the three labels' titles
  // in turn, ten times over.
  std::vector<std::string> titles = {"COMMIT"};
  const char* const labels[][2] = {{"DBI_DEBUG_MESSAGE", "(message)"},
                                   {"DBI_BIND_FOR_INPUT_PARMS", "BIND VALUES"},
                                   {"DBI_CHECK_TABLE", "VALIDATE TABLE"}};
  for (int i = 0; i < 30; ++i) {
    line += std::string("(") + labels[i % 3][0] + ")" + ms;
    titles.push_back(labels[i % 3][1]);
  }
  // 31 keeps every request, the COMMIT and 30 labels. Five forces the model to drop equally slow
  // ones, and it has to keep the earliest: COMMIT, (message), BIND VALUES, VALIDATE TABLE,
  // (message).
  for (const std::size_t kept : {std::size_t(5), std::size_t(31)}) {
    Parsed p(kept);
    Parse(p, {line});
    const std::vector<SlowRequest> slowest = p.model.Slowest();
    ASSERT_EQ(slowest.size(), kept);
    for (std::size_t i = 0; i < kept; ++i) {
      EXPECT_EQ(TitleAt(slowest[i].title).name, titles[i]) << "rank " << i + 1 << " of " << kept;
    }
  }
}

// A connection starts at its first line, at a connect on a used request
// block and after its shutdown; a banner starts none, because the
// connection it announces writes its connect line only once its driver is
// bound, and other connections write in between.
TEST(TraceParser, ConnectionsStartAtConnectsNotAtBanners) {
  // The banner's outer lines and its middle line, equally wide.
  const std::string rule = "/*" + std::string(51, '-') + "*/";
  const std::string text = "/*" + std::string(51, ' ') + "*/";
  const std::string ms = " (1.000 MilliSeconds)";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::size_t connections;
  };
  const std::vector<Case> cases = {
      {"a banner, its connect, a connect again on the used block",
       {rule, text, rule, kA + "CONNECT TO TRACE ODBC:" + ms, kA + "COMMIT:" + ms,
        kA + "CONNECT TO TRACE ODBC:" + ms},
       2},
      {"an open connection's line after a banner",
       {kA + "CONNECT TO TRACE ODBC:" + ms, rule, text, rule, kA + "COMMIT:" + ms,
        kB + "CONNECT TO TRACE ODBC:" + ms, kA + "COMMIT:" + ms},
       2},
      {"the rest of a running request after a banner",
       {kA + "CONNECT TO TRACE ODBC:" + ms, kA + "EXECUTE:", rule, text, rule, kA + "EXECUTE:" + ms,
        kB + "CONNECT TO TRACE ODBC:" + ms},
       2},
      {"a banner whose driver could not be bound",
       {kA + "CONNECT TO TRACE ODBC:" + ms, rule, text, rule, kA + "COMMIT:" + ms,
        "DBMS NOPE is not supported in your current installation.", kA + "COMMIT:" + ms},
       1},
      {"the line after a shutdown",
       {kA + "CONNECT TO TRACE ODBC:" + ms, kA + "SHUTDOWN DATABASE INTERFACE:" + ms, rule, text,
        rule, kA + "CONNECT TO TRACE ODBC:" + ms},
       2},
  };
  for (const Case& c : cases) {
    Parsed p;
    Parse(p, c.lines);
    EXPECT_EQ(p.model.Connections().size(), c.connections) << c.what;
    // Banner lines and the message about the driver must be recognised, not just passed over as
    // unknown lines.
    EXPECT_EQ(p.model.Input().unparsedLines, 0u) << c.what;
    // In the case of the running EXECUTE, this shows that its timing still finds the request
    // opened before the banner.
    EXPECT_EQ(p.model.Input().unattributedTimings, 0u) << c.what;
  }
  // A rule line inside a statement text is text.
  Parsed p;
  // The statement is still waiting for its timing, so the unprefixed lines continue its text. The
  // rule has the form of an SQL comment and leaves no trace in the fingerprint, which joins the
  // text on either side of it.
  Parse(p, {kA + "PREPARE:", kA + "SELECT 1", rule, "FROM T (1.000 MilliSeconds)"});
  EXPECT_EQ(p.model.Input().unparsedLines, 0u);
  ASSERT_NE(p.Statement("SELECT ? FROM T"), nullptr);
}

}  // namespace
}  // namespace qxtrace
