// The findings: patterns in what ran that are worth fixing, each with its
// evidence and one sentence of advice. Each kind makes its own of what the
// model keeps for it and its thresholds (model/finding_kinds.h); they are
// sorted with a full tie-break, so that the same input gives the same
// findings however it was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/code_page.h"
#include "model/finding_kinds.h"
#include "model/model.h"

namespace qxtrace {

struct FindingView {
  FindingKind kind{};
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
