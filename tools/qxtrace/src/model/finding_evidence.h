// What the model keeps for the findings (report/findings_view.h), beside
// its sums: each kind's evidence (model/finding_kinds.h), which grows by
// the model's events as they come and merges with the model of the input
// that follows, so that pieces of a file read apart give the findings of
// the whole. Every event goes to each kind's evidence in the list's order,
// by a fold over a tuple: direct calls, inlined, on the path of every request.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "model/finding_kind.h"
#include "model/finding_kinds.h"
#include "model/finding_rules.h"
#include "model/saturating.h"

namespace qxtrace {

// How the failing requests of one error group came about.
struct FailureEvidence {
  std::uint64_t micros = 0;    // their time
  std::uint32_t lastFile = 0;  // where the newest of the group stands
  std::uint64_t lastLine = 0;
  // How many acted on each statement: by its id, kNoStatement for none;
  // in a piece's model CarriedKey(connection) for the run carried there.
  std::map<std::uint64_t, std::uint64_t> statements;

  static std::uint64_t CarriedKey(std::uint32_t connection) {
    return (std::uint64_t(1) << 32) | connection;
  }
  void Add(std::uint64_t requestMicros, std::uint64_t statementKey, std::uint32_t file,
           std::uint64_t line);
  // `statementOf(key)` returns this model's key for a key of `later`.
  template <typename StatementOf>
  void Merge(const FailureEvidence& later, const StatementOf& statementOf) {
    AddSaturating(micros, later.micros);
    if (PlaceBefore(lastFile, lastLine, later.lastFile, later.lastLine)) {
      lastFile = later.lastFile;
      lastLine = later.lastLine;
    }
    for (const auto& entry : later.statements) statements[statementOf(entry.first)] += entry.second;
  }
};

class FindingEvidence {
 public:
  void SetRules(const FindingRules& rules) {
    rules_ = rules;
    FindingKinds::ForEach([this](auto tag) {
      using Kind = typename decltype(tag)::Type;
      std::get<typename Kind::Evidence>(parts_).SetRule(rules_.Of<Kind>());
    });
  }
  const FindingRules& Rules() const { return rules_; }

  // ---- Events, of the model's selection (NoEvidence says what each means)
  void OnConnection(bool carried) {
    Each([&](auto& evidence) { evidence.OnConnection(carried); });
  }
  void OnRunOpened(std::uint32_t connection, std::uint32_t statement, std::uint64_t literals) {
    Each([&](auto& evidence) { evidence.OnRunOpened(connection, statement, literals); });
  }
  void OnRun(std::uint32_t connection, std::uint32_t statement, const RunFigures& figures,
             std::uint32_t file, std::uint64_t line) {
    Each([&](auto& evidence) { evidence.OnRun(connection, statement, figures, file, line); });
  }
  void OnRequest(const RequestFacts& request, std::uint16_t flags, std::uint32_t statement,
                 bool change) {
    Each([&](auto& evidence) { evidence.OnRequest(request, flags, statement, change); });
  }

  // ---- Merging the evidence of the model that follows
  // Its statements, whose ids here are `statementIds`.
  void MergeStatements(const FindingEvidence& later,
                       const std::vector<std::uint32_t>& statementIds) {
    EachWith(later, [&](auto& evidence, const auto& theirs) {
      evidence.MergeStatements(theirs, statementIds);
    });
  }
  // A connection of `later` that is new here, with its statements' ids here.
  template <typename MapStatement>
  void AppendConnection(const FindingEvidence& later, std::uint32_t theirs,
                        const MapStatement& mapStatement) {
    EachWith(later, [&](auto& evidence, const auto& their) {
      evidence.AppendConnection(their, theirs, mapStatement);
    });
  }
  // Carried connection `theirs` of `later` continues `ours`; `carriedChange`
  // says whether the run carried was a change, `runEnded` whether it ended
  // in the piece. Called after the carried run and request were added here.
  template <typename MapStatement>
  void MergeCarried(std::uint32_t ours, const FindingEvidence& later, std::uint32_t theirs,
                    bool carriedChange, bool runEnded, const MapStatement& mapStatement) {
    EachWith(later, [&](auto& evidence, const auto& their) {
      evidence.MergeCarried(ours, their, theirs, carriedChange, runEnded, mapStatement);
    });
  }
  // The rest of `later`, whose connections here are `ids` and statements `statementIds`.
  void MergeRest(const FindingEvidence& later, const std::vector<std::uint32_t>& ids,
                 const std::vector<std::uint32_t>& statementIds) {
    EachWith(later, [&](auto& evidence, const auto& theirs) {
      evidence.MergeRest(theirs, ids, statementIds);
    });
  }
  // Adds `delta` to every line number held (0 stands for none): a piece's
  // lines are numbered from its start until its handoff.
  void ShiftLines(std::uint64_t delta) {
    Each([&](auto& evidence) { evidence.ShiftLines(delta); });
  }

  // ---- What the findings read
  template <typename Kind>
  const typename Kind::Evidence& Of() const {
    return std::get<typename Kind::Evidence>(parts_);
  }

 private:
  template <typename F>
  void Each(const F& f) {
    std::apply([&](auto&... evidence) { (f(evidence), ...); }, parts_);
  }
  template <typename F>
  void EachWith(const FindingEvidence& later, const F& f) {
    EachWithAt(later, f, std::make_index_sequence<FindingKinds::kCount>());
  }
  template <typename F, std::size_t... I>
  void EachWithAt(const FindingEvidence& later, const F& f, std::index_sequence<I...>) {
    (f(std::get<I>(parts_), std::get<I>(later.parts_)), ...);
  }

  FindingRules rules_;
  FindingKinds::Evidence parts_;
};

}  // namespace qxtrace
