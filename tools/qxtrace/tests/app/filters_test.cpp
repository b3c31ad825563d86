// What the filters select: --min-ms compared exactly with the requests'
// whole microseconds, and a statement's figures made of the selected
// requests alone.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "app/minimum_duration.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// The parser of the minimum is called directly with text, while the selection is checked end to
// end: a small trace is written to a temporary path, the program runs on it in this process, and
// its JSON report is compared with figures worked out by hand. Every request in these traces
// carries the same prefix, so they all follow one another on one connection.
const std::string kA = "(d01640): ";

std::string WriteTrace(const std::string& name, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  const std::string path = TestTempPath(name);
  WriteFileBytes(path, bytes);
  return path;
}

// `args` must hold --json, or the parse throws. A wrong exit code doesn't stop the helper: the
// failure is recorded with the error text first, then the output is parsed all the same.
nlohmann::json JsonReport(const std::vector<std::string>& args) {
  const RunResult result = RunInProcess(args);
  EXPECT_EQ(result.code, 0) << result.err;
  return nlohmann::json::parse(result.out);
}

TEST(Filters, MinMsIsReadExactly) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Milliseconds in, whole microseconds out, rounded up: a whole duration reaches 42.1 exactly
  // when it reaches 43. So anything above zero gives at least 1, even 1e-400, which a double would
  // read as 0, and what exceeds 64 bits stays at the maximum.
  const std::vector<std::pair<const char*, std::uint64_t>> cases = {
      {"0.0421", 43},  // 42.1 µs: a request of 42 is shorter
      {"0.042", 42},
      {"0.0420000000000000000001", 43},
      {"5", 5000},
      {"+2.5", 2500},
      {".5", 500},
      {"5.", 5000},
      {"1e-3", 1},
      {"2E+1", 20000},
      {"0.0001", 1},
      {"1e-400", 1},
      {"0", 0},
      {"-0.000", 0},
      {"000.000", 0},
      {"18446744073709551.615", kMax},
      {"18446744073709551.614", kMax - 1},
      {"18446744073709551.6141", kMax},
      {"18446744073709551.616", kMax},
      {"1e300", kMax},
      {"1e999999999999", kMax},
  };
  for (const auto& [text, micros] : cases) {
    std::uint64_t read = 0;
    EXPECT_TRUE(ParseMinimumMillis(text, read)) << text;
    EXPECT_EQ(read, micros) << text;
  }
  // A negative value is refused however small, though "-0.000" above passes as zero.
  for (const char* bad : {"", "-1", "-1e-9", "nan", "inf", "0x10", ".", "e5", "1e", "1e+", "1.2.3",
                          " 5", "5 ", "1,5"}) {
    std::uint64_t read = 0;
    EXPECT_FALSE(ParseMinimumMillis(bad, read)) << bad;
  }
}

TEST(Filters, MinMsSelectsTheRequestsThatTookThatLong) {
  const std::string trace = WriteTrace(
      "min_ms.trace", {kA + "COMMIT: (0.042 MilliSeconds)", kA + "COMMIT: (0.043 MilliSeconds)",
                       kA + "COMMIT: (0.041 MilliSeconds)"});
  // The bound is inclusive: 0.042 keeps the requests of 42 and 43, 0.085 in all. 0.0431 becomes 44
  // and keeps none.
  const std::vector<std::tuple<const char*, int, double>> cases = {
      {"0.0421", 1, 0.043}, {"0.042", 2, 0.085}, {"0.041", 3, 0.126}, {"0.0431", 0, 0.0}};
  for (const auto& [minimum, requests, total] : cases) {
    const nlohmann::json summary = JsonReport({"--json", "--min-ms", minimum, trace})["summary"];
    EXPECT_EQ(summary["requests"], requests) << minimum;
    EXPECT_EQ(summary["total_ms"], total) << minimum;
  }
}

// A run of many short requests is none of the selection, however long it
// took in all; a run with a long request counts that request alone.
TEST(Filters, AStatementCountsOnlyItsSelectedRequests) {
  // This run takes 0.1 + 20 × 1.0 = 20.1 ms, well over the minimum of 5, but none of its requests
  // reaches it alone.
  std::vector<std::string> lines = {kA + "PREPARE:", kA + "SELECT A FROM T (0.100 MilliSeconds)"};
  for (int i = 0; i < 20; ++i) {
    lines.push_back(kA + "FETCH NEXT: (1.000 MilliSeconds)");
    lines.push_back(kA + "\tA=" + std::to_string(i));
  }
  lines.insert(lines.end(), {kA + "PREPARE:", kA + "SELECT B FROM T (0.100 MilliSeconds)",
                             kA + "FETCH NEXT: (6.000 MilliSeconds)", kA + "\tB=1",
                             kA + "FETCH NEXT: (1.000 MilliSeconds)", kA + "\tB=2"});
  const std::string trace = WriteTrace("runs.trace", lines);
  // The figures must not depend on the number of threads.
  for (const char* threads : {"1", "3"}) {
    const nlohmann::json report = JsonReport({"--json", "--min-ms", "5", "-j", threads, trace});
    EXPECT_EQ(report["summary"]["requests"], 1) << threads;
    ASSERT_EQ(report["statements"].size(), 1u) << report["statements"].dump();
    const nlohmann::json& s = report["statements"][0];
    EXPECT_EQ(s["fingerprint"], "SELECT B FROM T");
    EXPECT_EQ(s["count"], 1);
    EXPECT_EQ(s["total_ms"], 6.0);
    // Only the row of the 6 ms fetch counts; the 1 ms fetch is left out with its row.
    EXPECT_EQ(s["rows"], 1);
  }
  // Without the filter, both, whole.
  const nlohmann::json all = JsonReport({"--json", trace});
  ASSERT_EQ(all["statements"].size(), 2u);
  // The longer run comes first: 20.1 against 0.1 + 6 + 1 = 7.1.
  EXPECT_EQ(all["statements"][0]["total_ms"], 20.1);
}

}  // namespace
}  // namespace qxtrace
