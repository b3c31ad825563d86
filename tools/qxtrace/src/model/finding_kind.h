// What a kind of finding is made of (one file each, model/finding_*.h,
// listed in model/finding_kinds.h): its name, its thresholds with their
// options and defaults, the evidence it keeps as the model reads, its
// advice and how it makes its rows.
//
// A kind is a struct with
//   kName        its name in the reports ("n_plus_one");
//   Rule         its thresholds, a record whose defaults are the ordinary
//                ones, and kThresholds, an option for each;
//   Evidence     what it keeps: a record deriving from NoEvidence that
//                defines the events and merges it needs (the others stay
//                NoEvidence's, which do nothing);
//   Build(evidence, rule, out)  adds its findings to `out`
//                (report/findings_view.cpp).
// The events are called on each kind's evidence in the list's order, by
// templates: no virtual call on the path of every request.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/facts.h"
#include "model/saturating.h"
#include "model/stats.h"

namespace qxtrace {

// An option that sets a threshold of `Rule`: "--findings-...", the name of
// its value in the help, the help, and the least value it takes.
template <typename Rule>
struct Threshold {
  const char* option;
  const char* unit;
  const char* help;
  std::uint64_t Rule::*value;
  std::uint64_t minimum;  // 0 or 1
};

// A count, its time and where the first of it stands.
struct EvidenceTally {
  std::uint64_t count = 0;
  std::uint64_t micros = 0;
  std::uint32_t file = 0;
  std::uint64_t line = 0;

  void Add(std::uint64_t more, std::uint64_t moreMicros, std::uint32_t atFile,
           std::uint64_t atLine);
  void Merge(const EvidenceTally& later) { Add(later.count, later.micros, later.file, later.line); }
};

// Returns true when (file, line) stands before (otherFile, otherLine).
inline bool PlaceBefore(std::uint32_t file, std::uint64_t line, std::uint32_t otherFile,
                        std::uint64_t otherLine) {
  return file < otherFile || (file == otherFile && line < otherLine);
}

// Returns true for the text of a change: INSERT, UPDATE or DELETE.
bool IsChangeStatement(std::string_view fingerprint);

// The events and merges of the model (model/finding_evidence.h), each
// doing nothing: a kind's evidence defines those it needs.
struct NoEvidence {
  template <typename Rule>
  void SetRule(const Rule&) {}
  // A connection (the next id) starts, or was open when the piece began.
  void OnConnection(bool /*carried*/) {}
  // A run of `statement` opens on the connection; `literals` is the hash
  // of its text's literal values.
  void OnRunOpened(std::uint32_t /*connection*/, std::uint32_t /*statement*/,
                   std::uint64_t /*literals*/) {}
  // A run ended and counts.
  void OnRun(std::uint32_t /*connection*/, std::uint32_t /*statement*/,
             const RunFigures& /*figures*/, std::uint32_t /*file*/, std::uint64_t /*line*/) {}
  // A selected request: `flags` its title's, `statement` the run it acted
  // on (kNoStatement, or kCarriedStatement in a piece), `change` whether
  // that run's statement is a change (unknown for the carried one).
  void OnRequest(const RequestFacts& /*request*/, std::uint16_t /*flags*/,
                 std::uint32_t /*statement*/, bool /*change*/) {}

  // ---- Merging the evidence of the model that follows (FindingEvidence)
  template <typename Same>
  void MergeStatements(const Same& /*later*/, const std::vector<std::uint32_t>& /*statementIds*/) {}
  template <typename Same, typename MapStatement>
  void AppendConnection(const Same& /*later*/, std::uint32_t /*theirs*/,
                        const MapStatement& /*mapStatement*/) {}
  template <typename Same, typename MapStatement>
  void MergeCarried(std::uint32_t /*ours*/, const Same& /*later*/, std::uint32_t /*theirs*/,
                    bool /*carriedChange*/, bool /*runEnded*/,
                    const MapStatement& /*mapStatement*/) {}
  template <typename Same>
  void MergeRest(const Same& /*later*/, const std::vector<std::uint32_t>& /*ids*/,
                 const std::vector<std::uint32_t>& /*statementIds*/) {}
  void ShiftLines(std::uint64_t /*delta*/) {}
};

}  // namespace qxtrace
