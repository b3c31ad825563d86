// Golden reports: each golden/<name>.case names a trace and the options of
// one run; its text report must be golden/<name>.txt and its JSON report
// golden/<name>.json, byte for byte. QXTRACE_REGENERATE=1 in the
// environment writes the expected files anew instead (review their diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/golden_cases.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

const std::string kGolden = QXTRACE_GOLDEN_DIR;

class GoldenReport : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenReport, TextAndJsonAreTheExpectedBytes) {
  const bool regenerate = std::getenv("QXTRACE_REGENERATE") != nullptr;
  for (const bool json : {false, true}) {
    std::vector<std::string> args = GetParam().args;
    if (json) args.push_back("--json");
    const RunResult result = RunInProcess(args);
    EXPECT_EQ(result.code, 0) << result.err;
    const std::string expectedPath = GetParam().Expected(json);
    if (regenerate) WriteFileBytes(expectedPath, result.out);
    const std::string difference = FirstDifference(ReadFileBytes(expectedPath), result.out);
    EXPECT_TRUE(difference.empty()) << expectedPath << ": " << difference;
  }
}

// Every line of a fixture ended by CR CR LF, as a write cut between the CR
// and the LF that open a line leaves it: the same report, on one thread
// and in pieces.
TEST_P(GoldenReport, ALoneCrBeforeEachLineEndChangesNothing) {
  std::string bytes = ReadFileBytes(GetParam().args.front());
  std::string doubled;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') doubled += '\r';
    doubled += bytes[at];
  }
  std::vector<std::string> args = GetParam().args;
  args.front() = TestTempPath("cr.trace");
  WriteFileBytes(args.front(), doubled);
  args.push_back("--json");
  for (const char* threads : {"1", "3"}) {
    std::vector<std::string> run = args;
    run.insert(run.end(), {"-j", threads});
    const RunResult result = RunInProcess(run);
    EXPECT_EQ(FirstDifference(ReadFileBytes(GetParam().Expected(true)), result.out), "")
        << "-j " << threads;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenReport, testing::ValuesIn(LoadGoldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           return info.param.name;
                         });

// The JSON report's names are exactly those of the documented schema.
TEST(JsonReport, HasExactlyTheSchemasNames) {
  const RunResult result = RunInProcess({kGolden + "/module_session.trace", "--json"});
  const nlohmann::ordered_json report = nlohmann::ordered_json::parse(result.out);
  const auto keys = [](const nlohmann::ordered_json& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(keys(report), (Names{"summary", "findings", "statements", "commands", "errors",
                                 "connections", "slowest", "histogram"}));
  EXPECT_EQ(keys(report["summary"]),
            (Names{"files", "lines", "requests", "connections", "errors", "total_ms",
                   "unparsed_lines", "unattributed_timings", "unattributed_ms", "invalid_bytes",
                   "fingerprint_version"}));
  EXPECT_EQ(keys(report["statements"][0]),
            (Names{"fingerprint", "example", "count", "total_ms", "mean_ms", "p50_ms", "p95_ms",
                   "p99_ms", "max_ms", "rows", "affected", "errors", "executions"}));
  EXPECT_EQ(keys(report["commands"][0]), (Names{"title", "count", "total_ms", "max_ms"}));
  EXPECT_EQ(keys(report["errors"][0]), (Names{"code", "dbms_code", "text", "count"}));
  EXPECT_EQ(keys(report["connections"][0]), (Names{"address", "dbms", "requests", "total_ms"}));
  EXPECT_EQ(keys(report["slowest"][0]), (Names{"line", "address", "title", "ms", "statement"}));
  EXPECT_EQ(keys(report["histogram"][0]), (Names{"le_ms", "count"}));
  const RunResult findings =
      RunInProcess({kGolden + "/findings.trace", "--json", "--findings-n-plus-one", "5"});
  EXPECT_EQ(keys(nlohmann::ordered_json::parse(findings.out)["findings"][0]),
            (Names{"kind", "statement", "connection", "count", "total_ms", "line", "advice"}));
}

// Several inputs: the report covers them all, and one that cannot be read
// is named, ends the run with 1 and leaves the others' report.
TEST(Inputs, SeveralFilesAndAMissingOne) {
  const RunResult both =
      RunInProcess({kGolden + "/interleaved.trace", kGolden + "/module_session.trace", "--json"});
  const RunResult missing =
      RunInProcess({kGolden + "/interleaved.trace", kGolden + "/no-such.trace",
                    kGolden + "/module_session.trace", "--json"});
  const nlohmann::json report = nlohmann::json::parse(both.out);
  EXPECT_EQ(report["summary"]["files"], 2);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no-such.trace"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(missing.out)["summary"], report["summary"]);
}

// A repeatable option takes one value each time: the files after it stay files.
TEST(Options, FilesAfterRepeatableOptions) {
  const std::string trace = kGolden + "/module_session.trace";
  const RunResult after =
      RunInProcess({"--json", "--connection", "3012ab40", "--command", "fetch next", trace});
  const RunResult before =
      RunInProcess({"--json", trace, "--connection", "3012ab40", "--command", "fetch next"});
  EXPECT_EQ(after.code, 0) << after.err;
  EXPECT_EQ(after.out, before.out);
  EXPECT_EQ(nlohmann::json::parse(after.out)["commands"].size(), 1u);
}

TEST(Options, BadFiltersAreRefused) {
  EXPECT_EQ(RunInProcess({"--command", "NO SUCH", kGolden + "/damaged.trace"}).code, 2);
  EXPECT_EQ(RunInProcess({"--connection", "xyz", kGolden + "/damaged.trace"}).code, 2);
  EXPECT_NE(RunInProcess({"--encoding", "ebcdic", kGolden + "/damaged.trace"}).code, 0);
}

}  // namespace
}  // namespace qxtrace

#ifndef _WIN32
namespace qxtrace {
namespace {

// A .gz file, standard input and compressed standard input give the report
// of the plain file, through the program itself.
TEST(Inputs, GzipAndStandardInputReadAsThePlainFile) {
  const std::string trace = kGolden + "/module_session.trace";
  const std::string expected = ReadFileBytes(kGolden + "/module_session.json");
  const std::string folder = testing::TempDir();
  const std::string program = QXTRACE_PROGRAM;
  ASSERT_EQ(std::system(("gzip -c '" + trace + "' > '" + folder + "/trace.gz'").c_str()), 0);
  const std::vector<std::string> commands = {
      "'" + program + "' --json '" + folder + "/trace.gz'",
      "'" + program + "' --json < '" + trace + "'",
      "'" + program + "' --json - < '" + folder + "/trace.gz'",
  };
  for (const std::string& command : commands) {
    ASSERT_EQ(std::system((command + " > '" + folder + "/report.json'").c_str()), 0) << command;
    EXPECT_EQ(FirstDifference(expected, ReadFileBytes(folder + "/report.json")), "") << command;
  }
}

}  // namespace
}  // namespace qxtrace
#endif
