// The thresholds of the findings: how many of a pattern make it one worth
// fixing. The defaults say what an ordinary session does not reach; the
// command line may set others (--findings-...).
#pragma once

#include <cstdint>

namespace qxtrace {

struct FindingRules {
  // One statement's runs in a row on one connection (n_plus_one).
  std::uint64_t nPlusOneRuns = 20;
  // Texts of one fingerprint with distinct literal values (literal_sql).
  std::uint64_t literalTexts = 50;
  // Fetches of one row each in a statement's runs (row_by_row).
  std::uint64_t rowByRowFetches = 1000;
  // Commits of a single change each on one connection (commit_per_change).
  std::uint64_t commitsPerChange = 20;
  // Connections of a few requests each (connection_churn), and how few.
  std::uint64_t churnConnections = 20;
  std::uint64_t churnRequests = 10;
  // Errors of one group (repeated_error).
  std::uint64_t repeatedErrors = 10;
};

}  // namespace qxtrace
