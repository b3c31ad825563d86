// What the run says when it cannot do what it was asked: each complaint
// names its file once and says what is wrong with it, the checks that need
// no reading come before any, and a run that read nothing writes no report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "support/generated_trace.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

const std::string kGolden = QXTRACE_GOLDEN_DIR;
const std::string kTrace = kGolden + "/module_session.trace";

// One run and its exact outcome. The exit code and the report are checked apart, since a run can
// fail for one input with code 1 and still report on the others.
struct Case {
  const char* what;
  std::vector<std::string> args;
  int code;
  std::string err;  // exactly
  bool report;      // a report on standard output
};

TEST(Messages, EachSaysWhatIsWrongWithWhat) {
  const std::string folder = TestTempPath("folder");
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  // Bytes of no trace: most of their lines are unparsed.
  std::mt19937 random(9);
  std::string binary;
  for (int i = 0; i < 20000; ++i)
    binary += static_cast<char>(random() % 7 == 0 ? '\n' : 'A' + random() % 50);
  const std::string notTrace = TestTempPath("program");
  WriteFileBytes(notTrace, binary);
  const std::string missing = kGolden + "/no-such.trace";
  const std::vector<Case> cases = {
      {"a folder as input",
       {folder, "-j", "1"},
       1,
       "qxtrace: " + folder + ": is a folder, not a file\n",
       false},
      {"a folder among inputs",
       {folder, kTrace, "-j", "4"},
       1,
       "qxtrace: " + folder + ": is a folder, not a file\n",
       true},
      {"only a missing input",
       {missing},
       1,
       "qxtrace: " + missing + ": No such file or directory\n",
       false},
      {"a missing input among others",
       {missing, kTrace},
       1,
       "qxtrace: " + missing + ": No such file or directory\n",
       true},
      {"not a trace",
       {notTrace, "-j", "1"},
       1,
       "qxtrace: " + notTrace +
           ": most of it is not trace lines (2505 of its 2902 lines are unparsed)\n",
       true},
      {"not a trace, in pieces",
       {notTrace, "-j", "4"},
       1,
       "qxtrace: " + notTrace +
           ": most of it is not trace lines (2505 of its 2902 lines are unparsed)\n",
       true},
      {"a damaged trace is still a trace", {kGolden + "/damaged.trace"}, 0, "", true},
      {"a page into a missing folder",
       {"--html", kGolden + "/no-such-folder/page.html", kTrace},
       1,
       "qxtrace: --html " + kGolden + "/no-such-folder/page.html: No such file or directory\n",
       false},
      {"a page into a folder",
       {"--html", folder, kTrace},
       1,
       "qxtrace: --html " + folder + ": Is a directory\n",
       false},
      {"a diff's page into a missing folder",
       {"diff", "--html", kGolden + "/no-such-folder/diff.html", kTrace, kTrace},
       1,
       "qxtrace: --html " + kGolden + "/no-such-folder/diff.html: No such file or directory\n",
       false},
      {"a CSV into a missing folder",
       {"--csv", kGolden + "/no-such-folder/statements.csv", kTrace},
       1,
       "qxtrace: --csv " + kGolden + "/no-such-folder/statements.csv: No such file or directory\n",
       false},
      {"a CSV and a page both to standard output",
       {"--csv", "-", "--html", "-", kTrace},
       2,
       "qxtrace: --html - and --csv -: only one of them can write to standard output\n",
       false},
      {"a CSV of a diff",
       {"diff", "--csv", "-", kTrace, kTrace},
       2,
       "qxtrace: --csv writes a form of a report, not of diff\n",
       false},
      {"a CSV while following",
       {"--follow", "--csv", "-", kTrace},
       2,
       "qxtrace --follow: writes the text or JSON report at its end, no --html, --csv or --jsonl "
       "(run qxtrace on the file for those)\n",
       false},
      {"a connection of no input",
       {"--connection", "0x3012AB41", kTrace, "-j", "3"},
       0,
       "qxtrace: --connection 0x3012AB41: no connection of the input has this address\n",
       true},
      {"a connection of the input",
       {"--connection", "0x3012AB40", "--connection", "12", kTrace},
       0,
       "qxtrace: --connection 12: no connection of the input has this address\n",
       true},
  };
  for (const Case& c : cases) {
    const RunResult result = RunInProcess(c.args);
    EXPECT_EQ(result.code, c.code) << c.what << ": " << result.err;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(!result.out.empty(), c.report) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(kGolden + "/no-such-folder"));
}

// A page that cannot be written is known before any reading, and one that
// can is not touched until the report is ready.
// Each option of --help on a line of its own, its value's name apart from
// its description: the library's "Needs: --follow" ran into --intervals.
TEST(Messages, HelpNamesEachOptionApartFromItsDescription) {
  const RunResult help = RunInProcess({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.find("Needs:"), std::string::npos) << help.out;
  const std::size_t at = help.out.find("\n  --intervals N ");
  ASSERT_NE(at, std::string::npos) << help.out;
  const std::string line = help.out.substr(at + 1, help.out.find('\n', at + 1) - at - 1);
  EXPECT_NE(line.find("   With --follow: end after"), std::string::npos) << line;
  // The need holds all the same.
  const RunResult alone = RunInProcess({"--intervals", "2", "a.trace"});
  EXPECT_NE(alone.code, 0);
  EXPECT_NE(alone.err.find("--follow"), std::string::npos) << alone.err;
}

// A page that cannot be written is known before any reading, and one that
// can is not touched until the report is ready.
TEST(Messages, APagePathCheckedFirstLeavesNoFileBehind) {
  const std::string page = TestTempPath("page.html");
  // A page left by an earlier run would make the check for its absence fail.
  std::remove(page.c_str());
  // The page's path is good and the input is missing, so the run fails after the path was checked
  // and before there is a report to write.
  const RunResult noInput = RunInProcess({"--html", page, kGolden + "/no-such.trace"});
  EXPECT_EQ(noInput.code, 1);
  EXPECT_FALSE(std::filesystem::exists(page));
  // The same failure over a page that exists: opening it for writing as a check would have emptied
  // it.
  WriteFileBytes(page, "before");
  EXPECT_EQ(RunInProcess({"--html", page, kGolden + "/no-such.trace"}).code, 1);
  EXPECT_EQ(ReadFileBytes(page), "before");
}

// --csv FILE adds a file and changes nothing of the report; "-" writes
// the CSV instead of it.
TEST(Messages, ACsvFileLeavesTheReportAsItWas) {
  const std::string table = TestTempPath("statements.csv");
  std::remove(table.c_str());
  for (const char* form : {"--json", "--top"}) {
    std::vector<std::string> args = {form, kTrace};
    if (std::string(form) == "--top") args.insert(args.begin() + 1, "2");
    const RunResult plain = RunInProcess(args);
    args.insert(args.begin(), {"--csv", table});
    const RunResult withCsv = RunInProcess(args);
    EXPECT_EQ(withCsv.code, 0) << withCsv.err;
    EXPECT_EQ(FirstDifference(plain.out, withCsv.out), "") << form;
    const RunResult toOutput = RunInProcess({"--csv", "-", kTrace});
    EXPECT_EQ(toOutput.code, 0);
    EXPECT_EQ(ReadFileBytes(table), toOutput.out) << form;
    EXPECT_EQ(toOutput.out.rfind("Rank,Response time,%,", 0), 0u) << toOutput.out;
  }
}

// A bad value of a filter ends the run with 2, as a bad --connection does.
TEST(Messages, MinMsTakesOnlyANumberOfMilliseconds) {
  for (const char* value :
       {"nan", "inf", "-inf", "-1", "-0.001", "two", "", "0x10", "1e", "1.2.3", " 5", "5 ms"}) {
    const RunResult result = RunInProcess({"--min-ms", value, kTrace});
    EXPECT_EQ(result.code, 2) << value;
    EXPECT_EQ(result.err, std::string("qxtrace: --min-ms ") + value +
                              ": not a number of milliseconds, 0 or more\n")
        << value;
    EXPECT_EQ(result.out, "") << value;
  }
  for (const char* value : {"1e300", "1e400", "0", "-0", "+2.5", ".5", "5.", "2E-3"})
    EXPECT_EQ(RunInProcess({"--min-ms", value, kTrace}).code, 0) << value;
}

#ifndef _WIN32
// The JSON lines: the reason of a failed write, and a folder for temporary
// files that cannot hold the pieces' lines blamed, not the file.
TEST(Messages, JsonLinesSayWhatFailed) {
  const std::string trace = TestTempPath("busy.trace");
  WriteFileBytes(trace, BusyTrace(3, std::size_t(4) << 20));
  for (const char* threads : {"1", "4"}) {
    const RunResult full = RunInProcess({"--jsonl", "/dev/full", trace, "-j", threads});
    EXPECT_EQ(full.code, 1) << threads;
    EXPECT_EQ(full.err, "qxtrace: --jsonl /dev/full: No space left on device\n")
        << "-j " << threads;
  }
  const std::string lines = TestTempPath("requests.jsonl");
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  setenv("TMPDIR", kTrace.c_str(), 1);  // a file, not a folder
  const RunResult pieces = RunInProcess({"--jsonl", lines, kTrace, "-j", "4"});
  const RunResult one = RunInProcess({"--jsonl", lines, kTrace, "-j", "1"});
  if (before != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(pieces.code, 1);
  EXPECT_EQ(pieces.err, "qxtrace: --jsonl " + lines + ": the folder for temporary files " + kTrace +
                            ", where the lines of pieces read on several threads wait: Not a "
                            "directory (TMPDIR, or TMP "
                            "on Windows, names another; -j 1 needs none)\n");
  EXPECT_EQ(pieces.out, "");
  EXPECT_EQ(one.code, 0) << one.err;
}

// Standard input is named so.
TEST(Messages, StandardInputIsNamedSo) {
  const std::string program = QXTRACE_PROGRAM;
  const std::string err = TestTempPath("err");
  // The first 300 bytes of the gzip stream end before its data does. The shell's pipe gives the
  // program a real standard input.
  const std::string command = "gzip -c '" + kTrace + "' | head -c 300 | '" + program +
                              "' -j 1 > /dev/null 2> '" + err + "'";
  // The shell returns the status of the pipeline's last command, which is the program, so how gzip
  // or head ends doesn't count.
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFileBytes(err),
            "qxtrace: standard input: the compressed data is cut short (the report covers what was "
            "read before)\n");
}
#endif

}  // namespace
}  // namespace qxtrace
