/*
 * Turns each .case file of the golden folder into a GoldenCase, whose name also leads to the
 * expected reports beside it.
 */
#include "support/golden_cases.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/run_in_process.h"

namespace qxtrace {

namespace {
const std::string kGolden = QXTRACE_GOLDEN_DIR;
}

std::string GoldenCase::Expected(bool json) const {
  return kGolden + "/" + name + (json ? ".json" : ".txt");
}

std::vector<GoldenCase> LoadGoldenCases() {
  std::vector<GoldenCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(kGolden)) {
    if (entry.path().extension() != ".case") continue;
    GoldenCase golden;
    golden.name = entry.path().stem().string();
    std::istringstream lines(ReadFileBytes(entry.path().string()));
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#') continue;
      // Only the first line that is neither blank nor a comment is a path within the folder; later
      // ones are passed on unchanged, one argument per line.
      golden.args.push_back(first ? kGolden + "/" + line : line);
      first = false;
    }
    cases.push_back(golden);
  }
  // Directory iteration has no set order, so sorting keeps the test order stable.
  std::sort(cases.begin(), cases.end(),
            [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
  return cases;
}

}  // namespace qxtrace
