// row_by_row: the runs of one statement fetched many rows with a fetch
// request each.
#pragma once

#include <cstdint>
#include <deque>
#include <fmt/format.h>
#include <vector>

#include "model/finding_kind.h"

namespace qxtrace {

struct RowByRow {
  static constexpr const char* kName = "row_by_row";

  struct Rule {
    std::uint64_t fetches = 1000;  // of one row each, in a statement's runs
  };
  static constexpr Threshold<Rule> kThresholds[] = {
      {"--findings-row-by-row", "FETCHES",
       "row_by_row: fetches of one row each in a statement's runs.", &Rule::fetches, 1}};

  class Evidence : public NoEvidence {
   public:
    void OnRun(std::uint32_t, std::uint32_t statement, const RunFigures& figures,
               std::uint32_t file, std::uint64_t line) {
      // A run that fetched a single row is a key lookup (n_plus_one's, when
      // they come in a row), not a result set read row by row.
      if (figures.rows > 1) At(statement).Add(figures.rows, figures.fetchMicros, file, line);
    }
    void MergeStatements(const Evidence& later, const std::vector<std::uint32_t>& statementIds) {
      for (std::size_t i = 0; i < later.fetches_.size(); ++i)
        if (later.fetches_[i].count != 0) At(statementIds[i]).Merge(later.fetches_[i]);
    }
    void ShiftLines(std::uint64_t delta) {
      for (EvidenceTally& fetches : fetches_) ShiftLine(fetches.line, delta);
    }
    // The fetches that returned a row, and their time, of the statement's
    // runs that fetched more than one; null when none did.
    const EvidenceTally* Of(std::uint32_t statement) const {
      return statement < fetches_.size() ? &fetches_[statement] : nullptr;
    }

   private:
    EvidenceTally& At(std::uint32_t statement) {
      if (statement >= fetches_.size()) fetches_.resize(std::size_t(statement) + 1);
      return fetches_[statement];
    }

    std::deque<EvidenceTally> fetches_;  // by statement id, as far as any has evidence
  };

  template <typename Out>
  static void Build(const Evidence& evidence, const Rule& rule, Out& out) {
    const auto& statements = out.Statements();
    for (std::uint32_t id = 0; id < statements.size(); ++id) {
      const EvidenceTally* fetches = evidence.Of(id);
      if (fetches == nullptr || statements[id].figures.count == 0) continue;
      if (fetches->count < rule.fetches) continue;
      auto& finding = out.Add(*fetches);
      out.NameStatement(finding, id);
      finding.advice = fmt::format(
          "Its runs of several rows fetched {} rows with a fetch request each: let the "
          "statement return only the rows the application uses (filter, join or sum them in "
          "SQL).",
          finding.count);
    }
  }
};

}  // namespace qxtrace
