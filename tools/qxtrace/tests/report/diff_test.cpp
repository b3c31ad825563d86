// qxtrace diff: golden comparisons, text and JSON byte for byte (each case
// a row: its name, then the command line after "diff"; the expected bytes
// are golden/diff/<name>.txt and .json, written anew with
// QXTRACE_REGENERATE=1), and the command lines it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// The reports name the inputs as given: the runs name them from the golden
// folder, so that the expected bytes do not depend on where the sources are.
const std::string kGolden = QXTRACE_GOLDEN_DIR;
const std::string kBefore = "diff/before.trace";
const std::string kAfter = "diff/after.trace";

RunResult RunInGolden(const std::vector<std::string>& args) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(kGolden);
  RunResult result = RunInProcess(args);
  std::filesystem::current_path(before);
  return result;
}

struct DiffCase {
  std::string name;
  std::vector<std::string> args;
};

void PrintTo(const DiffCase& c, std::ostream* out) { *out << c.name; }

class GoldenDiff : public testing::TestWithParam<DiffCase> {};

TEST_P(GoldenDiff, TextAndJsonAreTheExpectedBytes) {
  const bool regenerate = std::getenv("QXTRACE_REGENERATE") != nullptr;
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"diff"};
    if (json) args.push_back("--json");
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RunResult result = RunInGolden(args);
    EXPECT_EQ(result.code, 0) << result.err;
    const std::string expectedPath =
        kGolden + "/diff/" + GetParam().name + (json ? ".json" : ".txt");
    if (regenerate) WriteFileBytes(expectedPath, result.out);
    const std::string difference = FirstDifference(ReadFileBytes(expectedPath), result.out);
    EXPECT_TRUE(difference.empty()) << expectedPath << ": " << difference;
  }
}

// A faster statement run more often, a slower one, a tie of a slowdown and
// a speed-up, one unchanged, one new and one gone; the top one of each
// list; a trace against itself; a session and its fix, whose findings
// (at the thresholds of golden/findings.case) went away or appeared.
INSTANTIATE_TEST_SUITE_P(
    Pairs, GoldenDiff,
    testing::Values(DiffCase{"changes", {kBefore, kAfter}},
                    DiffCase{"top_one", {"--top", "1", kBefore, kAfter}},
                    DiffCase{"same", {"module_session.trace", "module_session.trace"}},
                    DiffCase{
                        "findings",
                        {"--findings-n-plus-one", "5", "--findings-literal-sql", "6",
                         "--findings-row-by-row", "11", "--findings-commit-per-change", "4",
                         "--findings-churn", "4", "--findings-churn-requests", "2",
                         "--findings-repeated-error", "3", "findings.trace", "diff/fixed.trace"}}),
    [](const testing::TestParamInfo<DiffCase>& info) { return info.param.name; });

TEST(Diff, RefusesWhatItCannotCompare) {
  struct Refused {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const std::vector<Refused> cases = {
      {{"diff", kBefore, "no-such.trace"}, 1, "no-such.trace"},
      {{"diff", "-", "-"}, 2, "only one"},
      {{"diff", "--command", "COMMIT", kBefore, kAfter}, 2, "--command"},
      {{"diff", kBefore}, 106, "after"},
  };
  for (const Refused& c : cases) {
    const RunResult result = RunInGolden(c.args);
    EXPECT_EQ(result.code, c.code) << c.args.back();
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

// Two fingerprints whose bytes differ but decode to the same characters
// (0x81 and 0x8D are not characters of cp1252: both are U+FFFD) are two
// statements, each paired with itself.
TEST(Diff, PairsStatementsByTheirBytes) {
  const auto trace = [](const std::string& name, int first, int second) {
    const std::string path = TestTempPath(name);
    WriteFileBytes(
        path, "(d01640): PREPARE:\r\n(d01640): SELECT A\x81 FROM T (" + std::to_string(first) +
                  ".000 MilliSeconds)\r\n(d01640): PREPARE:\r\n(d01640): SELECT A\x8d FROM T (" +
                  std::to_string(second) + ".000 MilliSeconds)\r\n");
    return path;
  };
  const std::string before = trace("before.trace", 1, 10);
  const std::string after = trace("after.trace", 100, 10);
  const RunResult result = RunInProcess({"diff", "--json", before, after});
  ASSERT_EQ(result.code, 0) << result.err;
  const nlohmann::json report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["matched"], 2);
  EXPECT_EQ(report["new"].size(), 0u);
  const nlohmann::json& total = report["changes"]["total_ms"];
  ASSERT_EQ(total.size(), 1u) << result.out;
  EXPECT_EQ(total[0]["change"], 99.0);
  EXPECT_EQ(total[0]["change_pct"], 9900.0);
  EXPECT_EQ(total[0]["fingerprint"], "SELECT A\xEF\xBF\xBD FROM T");
}

// What works after "diff" is in its help, and works.
TEST(Diff, HelpListsTheOptionsThatWorkThere) {
  const RunResult help = RunInProcess({"diff", "--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* option :
       {"--json", "--encoding", "--top", "--html", "-j,--threads", "--findings-n-plus-one",
        "--findings-literal-sql", "--findings-row-by-row", "--findings-commit-per-change",
        "--findings-churn", "--findings-churn-requests", "--findings-repeated-error"}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos)
        << option << " in:\n"
        << help.out;
  }
  const RunResult run =
      RunInGolden({"diff", "--encoding", "utf-8", "-j", "2", "--json", kBefore, kAfter});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, ReadFileBytes(kGolden + "/diff/changes.json"));
}

TEST(Diff, PageToAFile) {
  const std::string page = testing::TempDir() + "/qxtrace-diff.html";
  const RunResult result = RunInGolden({"diff", "--html", page, kBefore, kAfter});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, ReadFileBytes(kGolden + "/diff/changes.txt"));
  EXPECT_EQ(ReadFileBytes(page).rfind("<!DOCTYPE html>\n", 0), 0u);
}

}  // namespace
}  // namespace qxtrace
