// The golden fixtures: each golden/<name>.case names a trace and the
// options of one run, whose reports are golden/<name>.txt and .json.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qxtrace {

struct GoldenCase {
  std::string name;
  std::vector<std::string> args;  // the trace's path first

  std::string Trace() const { return args.front(); }
  // Returns the path of its expected text or JSON report.
  std::string Expected(bool json) const;
};

// Returns the cases, by name.
std::vector<GoldenCase> LoadGoldenCases();

inline void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.name; }

}  // namespace qxtrace
