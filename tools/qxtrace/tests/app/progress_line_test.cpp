// The progress line: what it says, that a terminal gets it while a run
// lasts, and that a pipe, or --quiet, gets nothing.
#include "app/progress_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/golden_cases.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

TEST(ProgressLine, SaysBytesSpeedAndTimeLeft) {
  EXPECT_EQ(ProgressLine::Text(512000000, 1132000000, 0.5),
            "qxtrace: 512 of 1132 MB (45%), 1024 MB/s, 0:01 left");
  EXPECT_EQ(ProgressLine::Text(30000000, 6000000000, 1.0),
            "qxtrace: 30 of 6000 MB (0%), 30 MB/s, 3:19 left");
  // A stream's size is not known beforehand.
  EXPECT_EQ(ProgressLine::Text(512000000, 0, 2.0), "qxtrace: 512 MB read, 256 MB/s");
}

#ifndef _WIN32
// A run that lasts: the trace, a pause of two seconds, the trace again,
// through standard input.
std::string SlowRun(const std::string& options) {
  const std::string trace = LoadGoldenCases().front().Trace();
  return "(cat '" + trace + "'; sleep 2; cat '" + trace + "') | '" + QXTRACE_PROGRAM + "' " +
         options + " > /dev/null";
}

TEST(ProgressLine, NothingOnAPipe) {
  const std::string err = TestTempPath("err");
  ASSERT_EQ(std::system(("sh -c \"" + SlowRun("") + " 2> '" + err + "'\"").c_str()), 0);
  EXPECT_EQ(ReadFileBytes(err), "");
}

TEST(ProgressLine, ATerminalGetsItUnlessQuiet) {
  if (std::system("script --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no script(1) to make a terminal";
  const std::string out = TestTempPath("tty");
  for (const bool quiet : {false, true}) {
    // script runs the command on a terminal of its own and copies what it writes.
    const std::string command =
        "script -qec \"" + SlowRun(quiet ? "--quiet" : "") + "\" /dev/null > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string seen = ReadFileBytes(out);
    if (quiet) {
      EXPECT_EQ(seen.find("qxtrace:"), std::string::npos) << seen;
    } else {
      EXPECT_NE(seen.find("\rqxtrace: "), std::string::npos) << seen;
      EXPECT_NE(seen.find("MB read"), std::string::npos) << seen;
      // Wiped at the end: the report is not written over it.
      EXPECT_NE(seen.rfind("      \r"), std::string::npos) << seen;
    }
  }
}
#endif

}  // namespace
}  // namespace qxtrace
