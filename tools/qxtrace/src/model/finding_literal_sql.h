// literal_sql: one fingerprint sent with many distinct lists of literal
// values, each text a new parse for the DBMS.
#pragma once

#include <cstdint>
#include <deque>
#include <fmt/format.h>
#include <vector>

#include "model/distinct_texts.h"
#include "model/finding_kind.h"

namespace qxtrace {

// Counts the distinct literal lists of each statement. A run's hash is known when it opens but is
// counted only when the run ends, so it waits by connection in between.
struct LiteralSql {
  static constexpr const char* kName = "literal_sql";

  struct Rule {
    std::uint64_t texts = 50;  // distinct lists of literal values
  };
  static constexpr Threshold<Rule> kThresholds[] = {
      {"--findings-literal-sql", "TEXTS",
       "literal_sql: distinct lists of literal values of one fingerprint.", &Rule::texts, 1}};

  class Evidence : public NoEvidence {
   public:
    struct Statement {
      DistinctTexts literalValues;  // the hashes of its runs' literal values
      EvidenceTally runs;           // its runs: where the first stands
    };

    void OnConnection(bool) { openLiterals_.push_back(0); }
    void OnRunOpened(std::uint32_t connection, std::uint32_t statement, std::uint64_t literals) {
      openLiterals_[connection] = literals;
      // A statement without an entry is passed over here; OnRun creates the entry when a run ends.
      if (statement < statements_.size()) statements_[statement].literalValues.Prefetch(literals);
    }
    void OnRun(std::uint32_t connection, std::uint32_t statement, const RunFigures& figures,
               std::uint32_t file, std::uint64_t line) {
      Statement& s = StatementAt(statement);
      // Relies on OnRunOpened having stored this run's hash for the connection, or on a merge
      // having brought it over.
      s.literalValues.Add(openLiterals_[connection]);
      s.runs.Add(1, figures.micros, file, line);
    }

    void MergeStatements(const Evidence& later, const std::vector<std::uint32_t>& statementIds) {
      for (std::size_t i = 0; i < later.statements_.size(); ++i) {
        const Statement& theirs = later.statements_[i];
        // Ids without runs are gaps left by growing the list, and merging them would only create
        // empty entries here.
        if (theirs.runs.count == 0) continue;
        Statement& ours = StatementAt(statementIds[i]);
        ours.literalValues.Merge(theirs.literalValues);
        ours.runs.Merge(theirs.runs);
      }
    }
    // The run may still be open at the end of the piece, so its hash comes along for the OnRun
    // that follows.
    template <typename MapStatement>
    void AppendConnection(const Evidence& later, std::uint32_t theirs, const MapStatement&) {
      openLiterals_.push_back(later.openLiterals_[theirs]);
    }
    template <typename MapStatement>
    void MergeCarried(std::uint32_t ours, const Evidence& later, std::uint32_t theirs, bool,
                      bool runEnded, const MapStatement&) {
      // If the carried run ended in the piece, the piece holds the newer hash. If not, that run is
      // still open and the hash kept here is still the right one, while the piece has only its
      // starting 0.
      if (runEnded) openLiterals_[ours] = later.openLiterals_[theirs];
    }
    void ShiftLines(std::uint64_t delta) {
      for (Statement& statement : statements_) ShiftLine(statement.runs.line, delta);
    }

    // Returns the evidence of a statement, or null when it has none.
    const Statement* Of(std::uint32_t statement) const {
      return statement < statements_.size() ? &statements_[statement] : nullptr;
    }

   private:
    Statement& StatementAt(std::uint32_t statement) {
      // Widened first because an id can be far past the end; the size_t keeps the addition from
      // wrapping at the largest 32-bit id.
      if (statement >= statements_.size()) statements_.resize(std::size_t(statement) + 1);
      return statements_[statement];
    }

    std::vector<std::uint64_t> openLiterals_;  // by connection: the hash of its open run's values
    std::deque<Statement> statements_;         // by statement id, as far as any has evidence
  };

  template <typename Out>
  static void Build(const Evidence& evidence, const Rule& rule, Out& out) {
    const auto& statements = out.Statements();
    for (std::uint32_t id = 0; id < statements.size(); ++id) {
      const Evidence::Statement* s = evidence.Of(id);
      // Evidence alone is not enough: the model must also have counted runs for the statement.
      if (s == nullptr || statements[id].figures.count == 0) continue;
      const std::uint64_t texts = s->literalValues.Count();
      if (texts < rule.texts) continue;
      // The copy keeps the place of the first run, while count and time are replaced. With 200
      // runs of 60 distinct lists the finding shows 60, and the time of the statement as a whole.
      EvidenceTally tally = s->runs;
      tally.count = texts;
      tally.micros = statements[id].figures.totalMicros;
      auto& finding = out.Add(tally);
      out.NameStatement(finding, id);
      // The number is worded as "about" when the distinct count is an estimate.
      finding.advice = fmt::format(
          "It was sent as {}{} texts with different literal values, each a new parse for the "
          "DBMS: with bind variables for its values it is prepared once.",
          s->literalValues.Estimated() ? "about " : "", texts);
    }
  }
};

}  // namespace qxtrace
