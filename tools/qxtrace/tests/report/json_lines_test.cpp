// The JSON lines: every line read back by a JSON parser, the documented
// names in their order, and figures that add up to the report's.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/golden_cases.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

using Json = nlohmann::ordered_json;

std::int64_t Micros(const Json& ms) {
  return ms.is_null() ? 0 : std::llround(ms.get<double>() * 1000);
}

class JsonLinesOfFixtures : public testing::TestWithParam<GoldenCase> {};

TEST_P(JsonLinesOfFixtures, AddUpToTheReport) {
  const std::string path = TestTempPath("jsonl");
  // Every timed request is among the slowest: the case's own --top goes.
  std::vector<std::string> args;
  // Drops the case's own "--top" together with its value: the extra step of i skips the value,
  // which would otherwise stay behind as an argument of its own.
  for (std::size_t i = 0; i < GetParam().args.size(); ++i) {
    if (GetParam().args[i] == "--top")
      ++i;
    else
      args.push_back(GetParam().args[i]);
  }
  // The lines go to a file and the JSON report to standard output, so one run gives both sides of
  // the comparison.
  args.insert(args.end(), {"--json", "--top", "100000", "--jsonl", path});
  const RunResult result = RunInProcess(args);
  ASSERT_EQ(result.code, 0) << result.err;
  const Json report = Json::parse(result.out);

  const std::vector<std::string> names = {"file",     "line",        "connection",       "title",
                                          "ms",       "fingerprint", "fingerprint_hash", "rows",
                                          "affected", "code",        "dbms_code",
                                          "fingerprint_version"};
  std::istringstream lines(ReadFileBytes(path));
  std::string text;
  std::int64_t count = 0;
  std::int64_t micros = 0;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> byTitle;  // count, micros
  std::map<std::string, std::int64_t> byAddress;
  std::multiset<std::string> timed;
  while (std::getline(lines, text)) {
    const Json line = Json::parse(text);
    std::vector<std::string> keys;
    for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
    // The ordered JSON type keeps the keys as written, so this checks their order too. It must end
    // the test on a mismatch: the lookups below index a const object, which is undefined for a
    // missing key.
    ASSERT_EQ(keys, names) << text;
    ASSERT_EQ(line["file"], GetParam().Trace());
    ASSERT_EQ(line["fingerprint_version"], report["summary"]["fingerprint_version"]) << text;
    ASSERT_EQ(line["fingerprint"].is_null(), line["fingerprint_hash"].is_null()) << text;
    if (!line["fingerprint_hash"].is_null()) {
      ASSERT_EQ(line["fingerprint_hash"].get<std::string>().size(), 16u);
    }
    ++count;
    micros += Micros(line["ms"]);
    byTitle[line["title"]].first += 1;
    byTitle[line["title"]].second += Micros(line["ms"]);
    byAddress[line["connection"]] += 1;
    // Untimed requests count above but stay out of this set. A multiset shows an entry that is
    // listed twice, which a set would hide.
    if (!line["ms"].is_null()) {
      timed.insert(Json::array({line["line"], line["connection"], line["title"], line["ms"],
                                line["fingerprint"]})
                       .dump());
    }
  }
  EXPECT_EQ(count, report["summary"]["requests"].get<std::int64_t>());
  EXPECT_EQ(micros, Micros(report["summary"]["total_ms"]));
  for (const Json& command : report["commands"]) {
    // Looking up a title that no line had inserts a pair of zeros, so it fails here as 0 against
    // the command's count.
    EXPECT_EQ(byTitle[command["title"]].first, command["count"].get<std::int64_t>())
        << command["title"];
    EXPECT_EQ(byTitle[command["title"]].second, Micros(command["total_ms"])) << command["title"];
  }
  // Requests are added up by address, since several connections of the report may share one.
  // Comparing whole maps also catches an address found on one side only.
  std::map<std::string, std::int64_t> reported;
  for (const Json& connection : report["connections"])
    reported[connection["address"]] += connection["requests"].get<std::int64_t>();
  EXPECT_EQ(byAddress, reported);
  // Each timed request with its line, connection, title, time and statement.
  std::multiset<std::string> slowest;
  // The line's fingerprint has to equal the report's statement. Comparing as multisets leaves the
  // order of the two lists out of it.
  for (const Json& slow : report["slowest"]) {
    slowest.insert(
        Json::array({slow["line"], slow["address"], slow["title"], slow["ms"], slow["statement"]})
            .dump());
  }
  EXPECT_EQ(timed, slowest);
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, JsonLinesOfFixtures, testing::ValuesIn(LoadGoldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           return info.param.name;
                         });

TEST(JsonLines, AFileThatCannotBeWrittenEndsTheRun) {
  // Any readable trace would do here; front() needs at least one golden case.
  const RunResult result =
      RunInProcess({LoadGoldenCases().front().Trace(), "--jsonl", "/no-such-folder/x.jsonl"});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("/no-such-folder/x.jsonl"), std::string::npos);
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace qxtrace
