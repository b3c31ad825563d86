// repeated_error: one error group seen many times. Its evidence is the
// model's error groups (FailureEvidence, model/finding_evidence.h).
#pragma once

#include <cstdint>
#include <fmt/format.h>
#include <string>

#include "model/finding_kind.h"
#include "model/kept_text.h"

namespace qxtrace {

// Turns the model's error groups into findings, one for each group whose count reaches the rule's
// threshold. It gathers no evidence of its own: Build ignores its Evidence argument and reads the
// groups from `out`, which also takes the findings.
struct RepeatedError {
  static constexpr const char* kName = "repeated_error";

  struct Rule {
    std::uint64_t errors = 10;  // of one group
  };
  static constexpr Threshold<Rule> kThresholds[] = {{"--findings-repeated-error", "COUNT",
                                                     "repeated_error: errors of one group.",
                                                     &Rule::errors, 1}};

  struct Evidence : NoEvidence {};

  template <typename Out>
  static void Build(const Evidence&, const Rule& rule, Out& out) {
    for (const auto& group : out.ErrorGroups()) {
      // The threshold itself counts: with the default of 10, a group of 9 errors is passed over
      // and one of 10 is reported.
      if (group.count < rule.errors) continue;
      EvidenceTally tally;
      tally.count = group.count;
      tally.micros = group.failingMicros;
      tally.file = group.file;
      tally.line = group.line;
      // The "-" keeps a group that has no DBMS code apart from one whose code is 0.
      auto& finding = out.Add(tally);
      // What the group is, whatever statement it came from.
      finding.identity += fmt::format("\n{} {} {}", group.code,
                                      group.hasDbmsCode ? fmt::format("{}", group.dbmsCode) : "-",
                                      IdentityOf(group.text));
      out.NameStatement(finding, group.statement, false);
      const std::string text = out.Shown(group.text);
      // Each optional part brings its own leading blank, so without a DBMS code and text the
      // sentence still reads "Error X came back 12 times".
      finding.advice = fmt::format(
          "Error {}{}{} came back {} times: its cause is worth fixing, not retrying.", group.code,
          group.hasDbmsCode ? fmt::format(" (rc {})", group.dbmsCode) : std::string(),
          text.empty() ? std::string() : " \"" + out.Shortened(text, 60) + "\"", finding.count);
    }
  }
};

}  // namespace qxtrace
