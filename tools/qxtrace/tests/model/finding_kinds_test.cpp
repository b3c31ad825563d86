// The list of the kinds of finding is what the command line, its help and
// the README say: each threshold an option of the report and of diff, that
// sets the kind's own rule, with its default in the help; the README's
// table of the findings and its row of their options in the list's order.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <string>
#include <vector>

#include "app/options.h"
#include "model/finding_kinds.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// 1000 as "1,000", as the README writes numbers.
std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// Every threshold's value, in the list's order.
std::vector<std::uint64_t> Values(const FindingRules& rules) {
  std::vector<std::uint64_t> values;
  FindingKinds::ForEach([&](auto tag) {
    using Kind = typename decltype(tag)::Type;
    for (const auto& threshold : Kind::kThresholds)
      values.push_back(rules.template Of<Kind>().*threshold.value);
  });
  return values;
}

TEST(FindingKinds, EachThresholdIsAnOptionThatSetsItsRule) {
  const std::string help = RunInProcess({"--help"}).out;
  const std::string diffHelp = RunInProcess({"diff", "--help"}).out;
  FindingKinds::ForEach([&](auto tag) {
    using Kind = typename decltype(tag)::Type;
    const typename Kind::Rule defaults;
    for (const auto& threshold : Kind::kThresholds) {
      const std::string line = fmt::format("\n  {} {}:{}={}\n", threshold.option, threshold.unit,
                                           threshold.minimum > 0 ? "POSITIVE" : "NONNEGATIVE",
                                           defaults.*threshold.value);
      EXPECT_NE(help.find(line), std::string::npos) << line << help;
      EXPECT_NE(diffHelp.find(line), std::string::npos) << line << diffHelp;
      const std::string below = threshold.minimum > 0 ? "0" : "-1";
      EXPECT_NE(RunInProcess({threshold.option, below, "x.trace"}).code, 0) << threshold.option;
    }
  });
  // Each sets a value of its own: all of them given, each reads back its own.
  for (const bool diff : {false, true}) {
    std::vector<std::string> args = {"qxtrace"};
    if (diff) args.insert(args.end(), {"diff", "a.trace", "b.trace"});
    std::vector<std::uint64_t> given;
    FindingKinds::ForEach([&](auto tag) {
      using Kind = typename decltype(tag)::Type;
      for (const auto& threshold : Kind::kThresholds) {
        given.push_back(7001 + given.size());
        args.insert(args.end(), {threshold.option, std::to_string(given.back())});
      }
    });
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    Options options;
    std::string out;
    std::string err;
    ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, out, err), -1)
        << err;
    EXPECT_EQ(Values(options.findings), given);
  }
}

// The README's findings table: a row for each kind in the list's order,
// naming its options and their defaults; and the Options table's row of
// every threshold, with the defaults in the same order.
TEST(FindingKinds, TheReadmeTablesFollowTheList) {
  const std::string readme = ReadFileBytes(QXTRACE_GOLDEN_DIR "/../../README.md");
  ASSERT_FALSE(readme.empty());
  const std::size_t table = readme.find("\n| Kind | The rule");
  ASSERT_NE(table, std::string::npos);
  std::vector<std::string> rows;
  std::size_t at = readme.find('\n', readme.find('\n', table + 1) + 1) + 1;  // after |---|
  while (readme.compare(at, 2, "| ") == 0) {
    const std::size_t end = readme.find('\n', at);
    rows.push_back(readme.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(rows.size(), FindingKinds::kCount);
  std::string options;
  std::vector<std::string> defaults;
  std::size_t row = 0;
  FindingKinds::ForEach([&](auto tag) {
    using Kind = typename decltype(tag)::Type;
    const typename Kind::Rule rule;
    const std::string& text = rows[row++];
    EXPECT_EQ(text.rfind(fmt::format("| `{}` |", Kind::kName), 0), 0u) << text;
    for (const auto& threshold : Kind::kThresholds) {
      const std::string option = fmt::format("`{} {}`", threshold.option, threshold.unit);
      EXPECT_NE(text.find(option), std::string::npos) << option << " in " << text;
      const std::string value = Grouped(rule.*threshold.value);
      EXPECT_NE(text.find(" " + value + " "), std::string::npos) << value << " in " << text;
      options += (options.empty() ? "| " : ", ") + option;
      defaults.push_back(std::to_string(rule.*threshold.value));
    }
  });
  std::string listed = "defaults ";
  for (std::size_t i = 0; i < defaults.size(); ++i)
    listed += (i == 0 ? "" : i + 1 == defaults.size() ? " and " : ", ") + defaults[i];
  EXPECT_NE(readme.find("\n" + options + " | "), std::string::npos) << options;
  EXPECT_NE(readme.find(listed + ")"), std::string::npos) << listed;
}

}  // namespace
}  // namespace qxtrace
