// The findings' rules at their ordinary thresholds, each on a trace made
// for it and on one just short of it; and the control: no finding on the
// ordinary fixtures, and on the benchmark's workload only the patterns its
// generator writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "support/golden_cases.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// Prefixes of two connections. A finding that names its connection gives the part between the
// parentheses, as 5a10c0 for kA, so the expected texts below must change along with these.
const std::string kA = "(5a10c0): ";
const std::string kB = "(5a14c0): ";

// A trace being written: lines, each with its line number known.
struct Trace {
  // One line stands in the trace before anything is added, so the first Add returns 2.
  std::vector<std::string> lines{""};

  // Returns the number of the line just added, counted from 1 as the reports count: after the
  // push, the size of the vector is that number.
  std::uint64_t Add(const std::string& line) {
    lines.push_back(line);
    return lines.size();
  }
  // A banner of three lines, then the title and the line with the user and the time. The title is
  // the last line but one, which the churn case counts on when it takes lines.size() - 1.
  void Connect(const std::string& prefix) {
    Add("/*---------------------------------------------------*/");
    Add("/*                 QX Virtual Machine  9.0.3         */");
    Add("/*---------------------------------------------------*/");
    Add(prefix + "CONNECT TO TRACE SAMPLE:");
    Add(prefix + "USERID=app (0.500 MilliSeconds)");
  }
  // A statement prepared with its text; returns the line of its title.
  std::uint64_t Prepare(const std::string& prefix, const std::string& text) {
    // The number is taken before the text is added, so the evidence of a finding is the PREPARE
    // line and not the statement's line below it.
    const std::uint64_t line = Add(prefix + "PREPARE:");
    Add(prefix + text + " (0.100 MilliSeconds)");
    return line;
  }
  // Writes one request more than it has rows: the last one meets Error 100, the end of the rows,
  // and takes 0.005 ms. Fetch(prefix, 1) is therefore two requests and 0.015 ms.
  void Fetch(const std::string& prefix, int rows) {
    for (int row = 0; row < rows; ++row) {
      Add(prefix + "FETCH NEXT: (0.010 MilliSeconds)");
      Add(prefix + "\tNAME=N" + std::to_string(row));
    }
    Add(prefix + "FETCH NEXT: (0.005 MilliSeconds)");
    // An error follows its request as a line of the bare prefix and then a line without any
    // prefix. The failures written below have the same shape.
    Add(prefix);
    Add(" Error 100 ");
  }
  // A key looked up: prepared, described, its row fetched.
  std::uint64_t Lookup(const std::string& prefix, int key) {
    // The key is a literal in the text: different keys make different texts of one fingerprint.
    // One lookup takes 0.100 + 0.020 + 0.010 + 0.005 = 0.135 ms, from which the totals of the
    // n_plus_one cases come.
    const std::uint64_t line =
        Prepare(prefix, "SELECT NAME FROM EMP WHERE ID = " + std::to_string(key));
    Add(prefix + "DESCRIBE: (0.020 MilliSeconds)");
    Fetch(prefix, 1);
    return line;
  }
  std::string Bytes() const {
    std::string bytes;
    // The line break goes between the lines and once after the last, so that element i of the
    // vector is line i + 1 of the file, as Add promised.
    for (std::size_t i = 0; i < lines.size(); ++i) bytes += (i > 0 ? "\r\n" : "") + lines[i];
    return bytes + "\r\n";
  }
};

// The findings of a trace, one text each: "kind count ms line statement connection".
std::vector<std::string> FindingsOf(const std::string& bytes,
                                    const std::vector<std::string>& more = {}) {
  const std::string path = TestTempPath("findings.trace");
  WriteFileBytes(path, bytes);
  std::vector<std::string> args = {path, "--json", "-j", "1"};
  // Options given by the caller come last, after the file and the options every run here shares.
  args.insert(args.end(), more.begin(), more.end());
  const RunResult result = RunInProcess(args);
  EXPECT_EQ(result.code, 0) << result.err;
  std::vector<std::string> found;
  // A run that failed is reported above but does not stop the test; output that is not JSON makes
  // the parse throw.
  const nlohmann::json report = nlohmann::json::parse(result.out);
  for (const nlohmann::json& f : report["findings"]) {
    // dump() writes the milliseconds as JSON does, so a whole number keeps its decimal: "10.0",
    // not "10". A finding of no statement or no connection has null there, written as "-".
    found.push_back(f["kind"].get<std::string>() + " " + std::to_string(f["count"].get<int>()) +
                    " " + nlohmann::json(f["total_ms"]).dump() + " " +
                    std::to_string(f["line"].get<int>()) + " " +
                    (f["statement"].is_null() ? "-" : f["statement"].get<std::string>()) + " " +
                    (f["connection"].is_null() ? "-" : f["connection"].get<std::string>()));
  }
  return found;
}

// One trace and the whole list of findings it must give: a single one or none. A case written to
// trip one rule must therefore stay short of all the others, which is why many of them put an
// unrelated SELECT between their statements.
struct RuleCase {
  const char* what;
  std::function<void(Trace&, std::uint64_t& line)> write;  // `line`: where the evidence starts
  const char* expected;  // with {line} for the line, or "" for none
};

TEST(Findings, EachRuleAtItsThreshold) {
  const std::string lookup = "SELECT NAME FROM EMP WHERE ID = ?";
  // One insert prepared once, then executed and committed `commits` times; `line` becomes the
  // first COMMIT. Only the commits' time is in the finding: 20 * 0.200 = 4.0 ms, without the 0.300
  // ms of the executes.
  const auto inserts = [](Trace& t, int commits, std::uint64_t& line) {
    t.Add(kB + "PREPARE WITH BIND VARIABLES:");
    t.Add(kB + "INSERT INTO AUDIT_LOG VALUES (?)");
    t.Add(kB + "LONG Length=4 ID=P1 *1* (0.050 MilliSeconds)");
    for (int i = 0; i < commits; ++i) {
      // The first values were bound above, with the statement; later rounds bind anew before they
      // execute.
      if (i > 0)
        t.Add(kB + "LONG Length=4 ID=P1 *2*(DBI_BIND_FOR_INPUT_PARMS) (0.010 MilliSeconds)");
      t.Add(kB + "EXECUTE: (0.300 MilliSeconds)");
      const std::uint64_t at = t.Add(kB + "COMMIT: (0.200 MilliSeconds)");
      if (i == 0) line = at;
    }
  };
  // Ten failures of one error group, the first `onStatement` of them of a
  // statement's fetches and the others of commits (of no statement).
  const auto failures = [](int onStatement) {
    // The count is captured by value, because the returned function runs after this call has
    // ended. The evidence is the first error line, not the request that failed, and the total is
    // the failed requests' time: 10 * 0.030 = 0.3 ms.
    return [onStatement](Trace& t, std::uint64_t& line) {
      t.Prepare(kA, "SELECT * FROM NOPE");
      for (int i = 0; i < 10; ++i) {
        t.Add(kA + (i < onStatement ? "FETCH NEXT: (0.030 MilliSeconds)"
                                    : "COMMIT: (0.030 MilliSeconds)"));
        t.Add(kA);
        const std::uint64_t at = t.Add(" Error -1 (rc 1002) : table NOPE does not exist");
        if (i == 0) line = at;
      }
    };
  };
  const std::vector<RuleCase> cases = {
      {"20 lookups in a row, their describes and fetches between them",
       [](Trace& t, std::uint64_t& line) {
         // 20 * 0.135 = 2.7 ms. The 20 different texts are too few for literal_sql, which needs
         // 50.
         for (int key = 0; key < 20; ++key) {
           const std::uint64_t at = t.Lookup(kA, key);
           if (key == 0) line = at;
         }
       },
       "n_plus_one 20 2.7 {line} SELECT NAME FROM EMP WHERE ID = ? 5a10c0"},
      {"19 in a row are not enough",
       [](Trace& t, std::uint64_t&) {
         for (int key = 0; key < 19; ++key) t.Lookup(kA, key);
       },
       ""},
      {"another statement on the connection breaks the row",
       [](Trace& t, std::uint64_t&) {
         // The other statement comes after the lookup of key 14 and parts the 30 into 15 and 15,
         // neither of which reaches 20.
         for (int key = 0; key < 30; ++key) {
           t.Lookup(kA, key);
           if (key == 14) t.Prepare(kA, "SELECT COUNT(*) FROM EMP");
         }
       },
       ""},
      {"another connection's statements do not",
       [](Trace& t, std::uint64_t& line) {
         t.Connect(kB);
         for (int key = 0; key < 20; ++key) {
           const std::uint64_t at = t.Lookup(kA, key);
           if (key == 0) line = at;
           // Two statements in turn, so that this connection does not build a row of its own.
           t.Prepare(kB, key % 2 == 0 ? "SELECT COUNT(*) FROM EMP" : "SELECT COUNT(*) FROM DEPT");
         }
       },
       "n_plus_one 20 2.7 {line} SELECT NAME FROM EMP WHERE ID = ? 5a10c0"},
      {"50 texts of one fingerprint, another statement between each two",
       [](Trace& t, std::uint64_t& line) {
         for (int key = 0; key < 50; ++key) {
           const std::uint64_t at =
               t.Prepare(kA, "DELETE FROM EMP WHERE ID = " + std::to_string(key));
           if (key == 0) line = at;
           // Breaks the row of DELETEs, which would otherwise be an n_plus_one finding as well.
           t.Prepare(kA, "SELECT COUNT(*) FROM EMP");
         }
       },
       "literal_sql 50 5.0 {line} DELETE FROM EMP WHERE ID = ? -"},
      {"49 texts, each twice",
       [](Trace& t, std::uint64_t&) {
         // 98 statements but 49 different texts: a text sent again does not count again.
         for (int round = 0; round < 2; ++round) {
           for (int key = 0; key < 49; ++key) {
             t.Prepare(kA, "DELETE FROM EMP WHERE ID = " + std::to_string(key));
             t.Prepare(kA, "SELECT COUNT(*) FROM EMP");
           }
         }
       },
       ""},
      {"50 texts without literals, apart only in blanks and a comment",
       [](Trace& t, std::uint64_t&) {
         for (int key = 0; key < 50; ++key) {
           // The number in the comment makes all 50 texts differ, yet the value is a parameter in
           // each, so there are no literals to report.
           t.Prepare(kA, "DELETE FROM EMP" + std::string(1 + key % 3, ' ') + "WHERE ID = ? /* req " +
                             std::to_string(key) + " */");
           t.Prepare(kA, "SELECT COUNT(*) FROM EMP");
         }
       },
       ""},
      {"49 values, each sent in two layouts",
       [](Trace& t, std::uint64_t&) {
         for (int key = 0; key < 49; ++key) {
           t.Prepare(kA, "DELETE FROM EMP WHERE ID = " + std::to_string(key));
           // The second layout has another blank and a comment but the same literal: 98 texts, 49
           // values, one short of the threshold.
           t.Prepare(kA, "DELETE FROM EMP  WHERE ID = " + std::to_string(key) + " -- again");
           t.Prepare(kA, "SELECT COUNT(*) FROM EMP");
         }
       },
       ""},
      {"1,000 rows fetched one request each",
       [](Trace& t, std::uint64_t& line) {
         // 1,000 rows at 0.010 ms are the 10.0 ms expected; the closing fetch, which brings no
         // row, is not in the total.
         line = t.Prepare(kA, "SELECT NAME FROM EMP");
         t.Fetch(kA, 1000);
       },
       "row_by_row 1000 10.0 {line} SELECT NAME FROM EMP -"},
      {"999 rows, and a run that fetched one",
       [](Trace& t, std::uint64_t&) {
         t.Prepare(kA, "SELECT NAME FROM EMP");
         t.Fetch(kA, 999);
         // With this run the rows would come to 1,000, but a run that fetched a single row does
         // not count, which leaves 999.
         t.Prepare(kA, "SELECT NAME FROM EMP");
         t.Fetch(kA, 1);
       },
       ""},
      {"500 runs of two rows each, from the first run that fetched more than one",
       [](Trace& t, std::uint64_t& line) {
         // This run of one row is neither counted nor taken as the evidence: the finding has 500 *
         // 2 = 1000 rows, not 1001, and starts at the next PREPARE.
         t.Prepare(kA, "SELECT NAME FROM EMP WHERE DEPT = 7");
         t.Fetch(kA, 1);
         for (int run = 0; run < 500; ++run) {
           const std::uint64_t at = t.Prepare(kA, "SELECT NAME FROM EMP WHERE DEPT = 7");
           if (run == 0) line = at;
           t.Fetch(kA, 2);
           t.Prepare(kA, "SELECT COUNT(*) FROM EMP");
         }
       },
       "row_by_row 1000 10.0 {line} SELECT NAME FROM EMP WHERE DEPT = ? -"},
      {"1,000 key lookups of one row each: a row of runs, not rows read one by one",
       [](Trace& t, std::uint64_t& line) {
         // The same key every time, so there is one text and nothing for literal_sql. The total is
         // 1000 * 0.135 = 135.0 ms.
         for (int run = 0; run < 1000; ++run) {
           const std::uint64_t at = t.Prepare(kA, "SELECT NAME FROM EMP WHERE ID = 7");
           if (run == 0) line = at;
           t.Add(kA + "DESCRIBE: (0.020 MilliSeconds)");
           t.Fetch(kA, 1);
         }
       },
       "n_plus_one 1000 135.0 {line} SELECT NAME FROM EMP WHERE ID = ? 5a10c0"},
      {"20 commits of one change each",
       [&inserts](Trace& t, std::uint64_t& line) {
         t.Connect(kB);
         inserts(t, 20, line);
       },
       "commit_per_change 20 4.0 {line} - 5a14c0"},
      {"19, and a commit of two changes, and one that failed and was rolled back",
       [&inserts](Trace& t, std::uint64_t& line) {
         t.Connect(kB);
         inserts(t, 19, line);
         // Two executes before one commit, and then a commit that fails: counting either as a
         // commit of one change would bring the 19 to 20.
         t.Add(kB + "EXECUTE: (0.300 MilliSeconds)");
         t.Add(kB + "EXECUTE: (0.300 MilliSeconds)");
         t.Add(kB + "COMMIT: (0.200 MilliSeconds)");
         t.Add(kB + "EXECUTE: (0.300 MilliSeconds)");
         t.Add(kB + "COMMIT: (0.200 MilliSeconds)");
         t.Add(kB);
         t.Add(" Error -1 (rc 1205) : deadlock");
         t.Add(kB + "ROLLBACK: (0.100 MilliSeconds)");
       },
       ""},
      {"20 connections of 10 requests each",
       [](Trace& t, std::uint64_t& line) {
         for (int c = 0; c < 20; ++c) {
           // A prefix of its own for each connection, 6a1000 to 6a1019.
           const std::string prefix = "(6a" + std::to_string(1000 + c) + "): ";
           t.Connect(prefix);
           // Just after Connect the last line is the one with the user, so one less is the CONNECT
           // title. The total is the connects' time alone, 20 * 0.500 = 10.0 ms.
           if (c == 0) line = t.lines.size() - 1;
           for (int r = 0; r < 10; ++r) t.Add(prefix + "COMMIT: (0.010 MilliSeconds)");
           // Not counted among the requests: if it were, these connections would have as many as
           // those of the next case, which are too busy to be found.
           t.Add(prefix + "DISCONNECT: (0.010 MilliSeconds)");
           t.Add(prefix + "SHUTDOWN DATABASE INTERFACE: (0.010 MilliSeconds)");
         }
       },
       "connection_churn 20 10.0 {line} - -"},
      {"20 connections of 11",
       [](Trace& t, std::uint64_t&) {
         for (int c = 0; c < 20; ++c) {
           const std::string prefix = "(6a" + std::to_string(1000 + c) + "): ";
           t.Connect(prefix);
           for (int r = 0; r < 11; ++r) t.Add(prefix + "COMMIT: (0.010 MilliSeconds)");
           t.Add(prefix + "SHUTDOWN DATABASE INTERFACE: (0.010 MilliSeconds)");
         }
       },
       ""},
      {"10 failures of a statement's fetches",
       [](Trace& t, std::uint64_t& line) {
         t.Prepare(kA, "SELECT * FROM NOPE");
         for (int i = 0; i < 10; ++i) {
           t.Add(kA + "FETCH NEXT: (0.030 MilliSeconds)");
           t.Add(kA);
           const std::uint64_t at = t.Add(" Error -1 (rc 1002) : table NOPE does not exist");
           if (i == 0) line = at;
         }
       },
       "repeated_error 10 0.3 {line} SELECT * FROM NOPE -"},
      {"10 failed commits: of no statement",
       [](Trace& t, std::uint64_t& line) {
         // Nothing is prepared on the connection, so the failures have no statement to be named
         // by.
         for (int i = 0; i < 10; ++i) {
           t.Add(kA + "COMMIT: (0.030 MilliSeconds)");
           t.Add(kA);
           const std::uint64_t at = t.Add(" Error -1 (rc 1205) : deadlock");
           if (i == 0) line = at;
         }
       },
       "repeated_error 10 0.3 {line} - -"},
      {"5 failures of a statement's fetches and 5 of commits: a tie names no statement",
       failures(5), "repeated_error 10 0.3 {line} - -"},
      {"6 of the fetches and 4 of commits: the statement", failures(6),
       "repeated_error 10 0.3 {line} SELECT * FROM NOPE -"},
      {"9 failures",
       [](Trace& t, std::uint64_t&) {
         for (int i = 0; i < 9; ++i) {
           t.Add(kA + "COMMIT: (0.030 MilliSeconds)");
           t.Add(kA);
           t.Add(" Error -1 (rc 1205) : deadlock");
         }
       },
       ""},
  };
  for (const RuleCase& c : cases) {
    Trace trace;
    std::uint64_t line = 0;
    c.write(trace, line);
    std::string expected = c.expected;
    const std::size_t at = expected.find("{line}");
    // The cases that expect no finding have no placeholder, and replace() at npos would throw.
    if (at != std::string::npos) expected.replace(at, 6, std::to_string(line));
    const std::vector<std::string> found = FindingsOf(trace.Bytes());
    // Compares the whole list, so a second finding by another rule fails the case too.
    EXPECT_EQ(found,
              expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected})
        << c.what;
  }
}

// The thresholds are options; one below a pattern finds it.
TEST(Findings, ThresholdsAreOptions) {
  Trace trace;
  trace.Connect(kA);
  // Three lookups in a row are also three texts of one fingerprint, so with both thresholds at 3
  // the one trace gives both findings, n_plus_one first.
  for (int key = 0; key < 3; ++key) trace.Lookup(kA, key);
  EXPECT_EQ(FindingsOf(trace.Bytes()).size(), 0u);
  const std::vector<std::string> found =
      FindingsOf(trace.Bytes(), {"--findings-n-plus-one", "3", "--findings-literal-sql", "3"});
  ASSERT_EQ(found.size(), 2u);
  // The blank after the count is part of what is compared, so that 30 would not pass for 3.
  EXPECT_EQ(found[0].substr(0, 13), "n_plus_one 3 ");
  EXPECT_EQ(found[1].substr(0, 14), "literal_sql 3 ");
  EXPECT_NE(RunInProcess({"--findings-n-plus-one", "0", "x.trace"}).code, 0);
}

// The ordinary fixtures find nothing.
TEST(Findings, NoneOnTheOrdinaryFixtures) {
  for (const GoldenCase& golden : LoadGoldenCases()) {
    bool lowered = false;
    // Cases that set a findings option are there to produce findings, so they are left out.
    for (const std::string& arg : golden.args) lowered = lowered || arg.rfind("--findings", 0) == 0;
    if (lowered) continue;
    std::vector<std::string> args = golden.args;
    args.push_back("--json");
    const RunResult result = RunInProcess(args);
    // Asks for an empty array: a report without the member would give null here, which is not
    // equal to it.
    EXPECT_EQ(nlohmann::json::parse(result.out)["findings"], nlohmann::json::array())
        << golden.name;
  }
}

#ifdef QXTRACE_WORKLOAD_GENERATOR
// The benchmark's workload: its generator writes every statement with its
// literals and commits each change by itself, which literal_sql and
// commit_per_change name (on every one of its 48 connections), and fetches
// up to 200 rows a select, which row_by_row names for a select run often
// enough; nothing else.
TEST(Findings, TheBenchmarksWorkload) {
  const std::string folder = TestTempPath("workload");
  std::system(("mkdir -p '" + folder + "'").c_str());
  // Ends the test if the generator fails, since the run below reads the trace it writes.
  ASSERT_EQ(std::system(("'" + std::string(QXTRACE_WORKLOAD_GENERATOR) + "' 5000 '" + folder +
                         "' > /dev/null")
                            .c_str()),
            0);
  const RunResult result =
      RunInProcess({folder + "/workload.trace", "--json", "--top", "100000", "-j", "4"});
  ASSERT_EQ(result.code, 0) << result.err;
  std::map<std::string, int> kinds;
  const nlohmann::json report = nlohmann::json::parse(result.out);
  for (const nlohmann::json& f : report["findings"]) ++kinds[f["kind"].get<std::string>()];
  EXPECT_EQ(kinds["commit_per_change"], 48);
  EXPECT_GT(kinds["literal_sql"], 0);
  EXPECT_GT(kinds["row_by_row"], 0);
  // Looking up the three names above has put them in the map, found or not, so a size of 3 means
  // that no other kind was reported.
  EXPECT_EQ(kinds.size(), 3u) << nlohmann::json(kinds).dump();
}
#endif

}  // namespace
}  // namespace qxtrace
