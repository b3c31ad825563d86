// Figures at the limits of what a trace can say: the longest timings and
// the largest row counts, summed past what 64 bits hold. Sums saturate and
// shares stay right, on one thread and on several.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// Builds small traces whose figures add up past 64 bits and looks for the exact expected numbers
// in the reports. Trace and WriteTrace turn lists of lines into input files, and RunInProcess
// reads them. JSON reports are searched by fingerprint with StatementNamed, text reports by
// substring after Squeezed has evened out their columns. Nearly every line starts with the same kA
// prefix, so the figures pile up in one place instead of spreading.
const std::string kA = "(d01640): ";
// The longest timing a line can carry: twelve whole digits.
const std::string kLongest = " (999999999999.999 MilliSeconds)";
constexpr std::uint64_t kLongestMicros = 999999999999999u;

std::string Trace(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string WriteTrace(const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = TestTempPath(name);
  WriteFileBytes(path, Trace(lines));
  return path;
}

// The text report with each run of blanks one blank: its columns' widths
// depend on the widest figure.
std::string Squeezed(const std::string& text) {
  // Line ends are kept and leading blanks shrink to one, which is why the row patterns searched
  // for below begin with a line end and a single blank.
  std::string squeezed;
  for (char c : text) {
    if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
  }
  return squeezed;
}

// Returns a pointer into `report`, so the report must outlive it; null when no statement has the
// fingerprint. The fingerprint has its literals replaced, as in "UPDATE T SET A = ?".
const nlohmann::json* StatementNamed(const nlohmann::json& report, const std::string& fingerprint) {
  for (const nlohmann::json& s : report["statements"]) {
    if (s["fingerprint"] == fingerprint) return &s;
  }
  return nullptr;
}

TEST(Limits, AffectedRowsSaturate) {
  // One request with twenty count lines, then twenty requests with one each.
  std::vector<std::string> lines = {kA + "PREPARE:", kA + "UPDATE T SET A = 1 (0.001 MilliSeconds)",
                                    kA + "GET AFFECTED ROWS: (0.001 MilliSeconds)"};
  // Nine such counts still fit a signed 64-bit sum, at about 9.0e18 of 9.22e18; the tenth passes
  // it. The negative counts below cross the lower limit in the same way.
  for (int i = 0; i < 20; ++i) lines.push_back(kA + "^ 999999999999999999 Rows Affected ");
  lines.insert(lines.end(), {kA + "PREPARE:", kA + "DELETE FROM T (0.001 MilliSeconds)"});
  for (int i = 0; i < 20; ++i) {
    lines.push_back(kA + "GET AFFECTED ROWS: (0.001 MilliSeconds)");
    lines.push_back(kA + "^ -999999999999999999 Rows Affected ");
  }
  const std::string trace = WriteTrace("affected.trace", lines);
  for (const char* threads : {"1", "3"}) {
    const RunResult result = RunInProcess({"--json", "-j", threads, trace});
    ASSERT_EQ(result.code, 0) << result.err;
    const nlohmann::json report = nlohmann::json::parse(result.out);
    const nlohmann::json* update = StatementNamed(report, "UPDATE T SET A = ?");
    const nlohmann::json* remove = StatementNamed(report, "DELETE FROM T");
    ASSERT_TRUE(update != nullptr && remove != nullptr);
    EXPECT_EQ((*update)["affected"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::max())
        << "-j " << threads;
    EXPECT_EQ((*remove)["affected"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min())
        << "-j " << threads;
  }
}

TEST(Limits, TheShareOfLongTimingsIsRight) {
  // Twenty of the longest timings: a sum whose thousandfold no 64 bits hold.
  std::vector<std::string> lines = {kA + "PREPARE:", kA + "SELECT 1" + kLongest};
  // With the SELECT this makes 20 timings of 999999999999999 µs, together 19999999999999980 µs,
  // printed as 19999999999999.980 ms. The fetches hold 19 of the 20 parts, hence 95.0%.
  for (int i = 0; i < 19; ++i) lines.push_back(kA + "FETCH NEXT:" + kLongest);
  const std::string trace = WriteTrace("share.trace", lines);
  for (const char* threads : {"1", "3"}) {
    const RunResult result = RunInProcess({"-j", threads, trace});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string text = Squeezed(result.out);
    EXPECT_NE(text.find("\n 1 19999999999999.980 100.0% 1 1 "), std::string::npos) << result.out;
    EXPECT_NE(text.find("\n FETCH NEXT 19 18999999999999.981 95.0% "), std::string::npos)
        << result.out;
  }
}

TEST(Limits, TotalsPastTheLargestSumSaturate) {
  std::vector<std::string> lines;
  // The largest unsigned 64-bit value, 18446744073709551615 µs, is passed at the 18447th timing,
  // so 20001 of them are enough. The total and the COMMIT row both stop at that value, which keeps
  // the share at 100.0%, while the longest single timing stays exact.
  for (int i = 0; i < 20001; ++i) lines.push_back(kA + "COMMIT:" + kLongest);
  const std::string trace = WriteTrace("totals.trace", lines);
  for (const char* threads : {"1", "4"}) {
    const RunResult result = RunInProcess({"-j", threads, trace});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string text = Squeezed(result.out);
    EXPECT_NE(text.find("Driver time (ms) 18446744073709551.615\n"), std::string::npos)
        << result.out;
    EXPECT_NE(text.find("\n COMMIT 20001 18446744073709551.615 100.0% 999999999999.999\n"),
              std::string::npos);
  }
}

TEST(Limits, DiffOfAHugeChange) {
  const std::string before =
      WriteTrace("before.trace", {kA + "PREPARE:", kA + "SELECT 1 (1.000 MilliSeconds)"});
  std::vector<std::string> lines = {kA + "PREPARE:", kA + "SELECT 1" + kLongest};
  for (int i = 0; i < 29; ++i) lines.push_back(kA + "FETCH NEXT:" + kLongest);
  const std::string after = WriteTrace("after.trace", lines);
  // In microseconds: thirty longest timings less the 1000 of the first trace, 29999999999998970.
  // As a percentage of 1000 that is the change times 100 / 1000, hence the division by 10 below.
  // The cast comes first so that the arithmetic is signed.
  const std::int64_t change = 30 * static_cast<std::int64_t>(kLongestMicros) - 1000;
  const RunResult json = RunInProcess({"diff", "--json", before, after});
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json total = nlohmann::json::parse(json.out)["changes"]["total_ms"][0];
  EXPECT_EQ(total["change_pct"].get<double>(), static_cast<double>(change) / 10.0);
  const RunResult text = RunInProcess({"diff", before, after});
  EXPECT_NE(Squeezed(text.out).find(" +29999999999998.970 +2999999999999897.0% SELECT ?\n"),
            std::string::npos)
      << text.out;
}

// A statement text on a line longer than the reader keeps whole (4 MiB):
// the example says how long the whole text is, not how much was kept; on
// one thread and on several, from a file and from a stream.
TEST(Limits, ALineTooLongToKeepGivesItsWholeLength) {
  const std::string literal(std::size_t(5) << 20, 'x');
  const std::string oneLine = "SELECT '" + literal + "' FROM T";
  const std::string first = "UPDATE T SET A = 1";
  const std::string second = "  WHERE B = '" + literal + "y'";
  const std::string bytes =
      Trace({kA + "PREPARE:", kA + oneLine + " (1.000 MilliSeconds)", kA + "PREPARE:", kA + first,
             second + " (2.000 MilliSeconds)", kA + "COMMIT: (1.000 MilliSeconds)"});
  const std::string plain = TestTempPath("long.trace");
  WriteFileBytes(plain, bytes);
  const std::string gzip = TestTempPath("long.trace.gz");
  gzFile file = gzopen(gzip.c_str(), "wb");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"SELECT '", oneLine.size()}, {"UPDATE T", first.size() + 2 + second.size()}};
  for (const std::string& input : {plain, gzip}) {
    for (const char* threads : {"1", "3"}) {
      const RunResult result = RunInProcess({"--json", "-j", threads, input});
      ASSERT_EQ(result.code, 0) << result.err;
      const nlohmann::json report = nlohmann::json::parse(result.out);
      ASSERT_EQ(report["statements"].size(), 2u);
      for (const auto& [start, length] : expected) {
        bool found = false;
        for (const nlohmann::json& s : report["statements"]) {
          const std::string example = s["example"];
          if (example.rfind(start, 0) != 0) continue;
          found = true;
          const std::string end = " (" + std::to_string(length) + " bytes in all)";
          EXPECT_EQ(example.substr(example.size() - end.size()), end) << input << " -j " << threads;
        }
        EXPECT_TRUE(found) << start;
      }
      EXPECT_EQ(report["summary"]["unparsed_lines"], 0);
      EXPECT_EQ(report["summary"]["total_ms"], 4.0);
    }
  }
}

// Past what a signed 64-bit count of microseconds holds, a diff writes each
// side's figures as the report of that side does, and their change exactly.
TEST(Limits, DiffWritesTheFiguresOfTheReport) {
  std::vector<std::string> lines = {kA + "PREPARE:", kA + "SELECT 1" + kLongest};
  for (int i = 0; i < 9999; ++i) lines.push_back(kA + "FETCH NEXT:" + kLongest);
  const std::string before = WriteTrace("long_before.trace", lines);
  const std::string after =
      WriteTrace("long_after.trace", {kA + "PREPARE:", kA + "SELECT 1 (1.000 MilliSeconds)"});
  const RunResult report = RunInProcess({"-j", "2", before});
  ASSERT_EQ(report.code, 0) << report.err;
  EXPECT_NE(Squeezed(report.out).find("Driver time (ms) 9999999999999990.000\n"), std::string::npos)
      << report.out;
  const RunResult text = RunInProcess({"diff", before, after});
  ASSERT_EQ(text.code, 0) << text.err;
  const std::string diff = Squeezed(text.out);
  EXPECT_NE(diff.find("\n Driver time (ms) 9999999999999990.000 1.000 -9999999999999989.000 "
                      "-100.0%\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(diff.find(" 9999999999999990.000 1.000 -9999999999999989.000 -100.0% SELECT ?\n"),
            std::string::npos)
      << text.out;
  // The JSON's sides are the reports' summaries.
  const RunResult json = RunInProcess({"diff", "--json", before, after});
  const RunResult reportJson = RunInProcess({"--json", before});
  EXPECT_EQ(nlohmann::json::parse(json.out)["before"]["total_ms"],
            nlohmann::json::parse(reportJson.out)["summary"]["total_ms"]);
  EXPECT_EQ(nlohmann::json::parse(json.out)["changes"]["total_ms"][0]["before"]["total_ms"],
            nlohmann::json::parse(reportJson.out)["statements"][0]["total_ms"]);
}

}  // namespace
}  // namespace qxtrace
