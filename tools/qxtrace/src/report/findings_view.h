// The findings: patterns in what ran that are worth fixing, each with its
// evidence and one sentence of advice. Made from what the model keeps for
// them (model/finding_evidence.h) and its thresholds (model/finding_rules.h),
// and sorted with a full tie-break, so that the same input gives the same
// findings however it was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/code_page.h"
#include "model/model.h"

namespace qxtrace {

// In the order of the README's table, which breaks ties.
enum class FindingKind : std::uint8_t {
  kNPlusOne,
  kLiteralSql,
  kRowByRow,
  kCommitPerChange,
  kConnectionChurn,
  kRepeatedError,
};

// Returns the kind's name in the reports: "n_plus_one", "literal_sql", ...
const char* FindingKindName(FindingKind kind);

struct FindingView {
  FindingKind kind = FindingKind::kNPlusOne;
  bool hasStatement = false;
  std::string statement;  // its fingerprint, in UTF-8
  bool hasConnection = false;
  std::string connection;  // its address, as the trace writes it
  std::uint64_t count = 0;
  std::uint64_t totalMicros = 0;
  std::string file;  // of the first line of the evidence; empty for a single input
  std::uint64_t line = 0;
  std::string advice;
  // Equal for the same finding in two traces (kind and what it is about,
  // whatever the connection): what `diff` matches findings by.
  std::string identity;
};

// Returns every finding of the model, the largest time first. `files`
// names the inputs; texts are converted by `decoder`.
std::vector<FindingView> BuildFindings(const Model& model, const std::vector<std::string>& files,
                                       TextDecoder& decoder);

}  // namespace qxtrace
