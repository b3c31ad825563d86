// What the model keeps for the findings (report/findings_view.h), beside
// its sums: for each connection the row of runs of one statement that is
// open, the changes of its transaction, the commits that ended one of a
// single change, and its requests; for each statement its distinct literal values,
// its first run and its fetches of a row; the rows of many runs so far.
// Each part grows by events as they come and merges with the model of the
// input that follows, so that pieces of a file read apart give the
// findings of the whole.
//
// A piece's model does not know the statement of the run that was open on
// a carried connection when the piece began, nor that connection's open
// row or transaction: it keeps its first row apart (the merge joins it to
// the row before), and its transactions from each state they may have
// begun in and for each answer to whether that run is a change; the merge
// takes the branch that holds.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "format/titles.h"
#include "model/distinct_texts.h"
#include "model/facts.h"
#include "model/finding_rules.h"
#include "model/saturating.h"
#include "model/stats.h"

namespace qxtrace {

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

// Runs of one statement one after the other on a connection.
struct RunRow {
  std::uint32_t statement = kNoStatement;
  std::uint64_t runs = 0;
  std::uint64_t micros = 0;
  std::uint32_t file = 0;  // of its first run
  std::uint64_t line = 0;

  void Start(std::uint32_t of, std::uint64_t runMicros, std::uint32_t atFile, std::uint64_t atLine);
  // Adds the runs of `later`, which follow this row's and are of its statement.
  void Join(const RunRow& later);
};

// What a connection's transactions came to from one state: the changes
// since the last commit or rollback (0, 1, or 2 for more), and the commits
// that ended a transaction of a single change.
struct TransactionBranch {
  std::uint8_t changes = 0;
  EvidenceTally commits;
};

struct ConnectionEvidence {
  static constexpr std::uint32_t kNotCarried = ~std::uint32_t(0);
  RunRow row;                      // the open row
  std::uint64_t openLiterals = 0;  // the hash of the open run's literal values
  // Selected requests besides connect, disconnect and shutdown.
  std::uint64_t requests = 0;
  std::uint64_t connectMicros = 0;
  // Its transactions from the start, or, carried, branch 0 of CarriedEvidence.
  TransactionBranch transactions;
  // Of a piece's model, for a connection open when the piece began: its
  // CarriedEvidence.
  std::uint32_t carried = kNotCarried;
};

// What a piece's model keeps besides for a connection that was open when
// the piece began (few of them, so that the others stay small).
struct CarriedEvidence {
  // The row the piece began with has ended, and waits in `lead`.
  bool leadEnded = false;
  RunRow lead;
  // Branches 1 to 5 of its transactions (0 is the connection's own): one
  // for each answer to whether the carried run is a change (b / 3) and
  // each number of changes its transaction began with (b % 3).
  static constexpr int kBranches = 6;
  TransactionBranch more[kBranches - 1];
};

struct StatementEvidence {
  DistinctTexts literalValues;  // the hashes of its runs' literal values
  EvidenceTally runs;           // its runs: where the first stands
  // The fetches that returned a row, and their time, of its runs that fetched more than one.
  EvidenceTally fetches;
};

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
    if (later.lastFile > lastFile || (later.lastFile == lastFile && later.lastLine > lastLine)) {
      lastFile = later.lastFile;
      lastLine = later.lastLine;
    }
    for (const auto& entry : later.statements) statements[statementOf(entry.first)] += entry.second;
  }
};

// Returns true for the text of a change: INSERT, UPDATE or DELETE.
bool IsChangeStatement(std::string_view fingerprint);

class FindingEvidence {
 public:
  void SetRules(const FindingRules& rules) { rules_ = rules; }
  const FindingRules& Rules() const { return rules_; }

  // ---- Events, of the model's selection
  // A connection of id `connection` (the next) starts, or was open when the piece began.
  void OnConnection(bool carried);
  // A run of `statement` opens on the connection with a text whose literal
  // values have hash `literals`.
  void OnRunOpened(std::uint32_t connection, std::uint32_t statement, std::uint64_t literals) {
    connections_[connection].openLiterals = literals;
    if (statement < statements_.size()) statements_[statement].literalValues.Prefetch(literals);
  }
  // A run of `statement` on the connection ended and counts.
  void OnRun(std::uint32_t connection, std::uint32_t statement, const RunFigures& figures,
             std::uint32_t file, std::uint64_t line);
  // What a selected request did: `flags` are its title's, `statement` the
  // run it acted on (kNoStatement, or kCarriedStatement in a piece),
  // `change` whether that run's statement is a change (unknown for the
  // carried one).
  void OnRequest(const RequestFacts& request, std::uint16_t flags, std::uint32_t statement,
                 bool change);

  // ---- Merging the evidence of the model that follows
  // Its statements, whose ids here are `statementIds`.
  void MergeStatements(const FindingEvidence& later,
                       const std::vector<std::uint32_t>& statementIds);
  // A connection of `later` that is new here, with its statements' ids here.
  template <typename MapStatement>
  void AppendConnection(const FindingEvidence& later, std::uint32_t theirs,
                        const MapStatement& mapStatement) {
    ConnectionEvidence connection = later.connections_[theirs];
    connection.row.statement = mapStatement(connection.row.statement);
    connections_.push_back(connection);
  }
  // Carried connection `theirs` of `later` continues `ours`; `carriedChange`
  // says whether the run carried was a change, `runEnded` whether it ended
  // in the piece. Called after the carried run and request were added here.
  template <typename MapStatement>
  void MergeCarried(std::uint32_t ours, const FindingEvidence& later, std::uint32_t theirs,
                    bool carriedChange, bool runEnded, const MapStatement& mapStatement) {
    ConnectionEvidence& to = connections_[ours];
    const ConnectionEvidence& from = later.connections_[theirs];
    const CarriedEvidence& fromCarried = later.carried_[from.carried];
    RunRow lead = fromCarried.lead;
    lead.statement = mapStatement(lead.statement);
    RunRow row = from.row;
    row.statement = mapStatement(row.statement);
    JoinRows(ours, to, fromCarried.leadEnded, lead, row);
    to.requests += from.requests;
    to.connectMicros += from.connectMicros;
    TransactionBranch& branch = to.transactions;
    const TransactionBranch& taken = later.Branch(from, (carriedChange ? 3 : 0) + branch.changes);
    branch.commits.Merge(taken.commits);
    branch.changes = taken.changes;
    if (runEnded) to.openLiterals = from.openLiterals;
  }
  // Adds `delta` to every line number held (0 stands for none): a piece's
  // lines are numbered from its start until its handoff.
  void ShiftLines(std::uint64_t delta);
  // The rows of `later`, whose connections here are `ids` and statements `statementIds`.
  void MergeRows(const FindingEvidence& later, const std::vector<std::uint32_t>& ids,
                 const std::vector<std::uint32_t>& statementIds);

  // ---- What the findings read
  const std::vector<ConnectionEvidence>& Connections() const { return connections_; }
  // Returns the evidence of a statement, or null when it has none.
  const StatementEvidence* Statement(std::uint32_t statement) const {
    return statement < statements_.size() ? &statements_[statement] : nullptr;
  }
  // The ended rows of at least Rules().nPlusOneRuns runs, by connection and statement.
  const std::map<std::pair<std::uint32_t, std::uint32_t>, EvidenceTally>& Rows() const {
    return rows_;
  }

 private:
  StatementEvidence& StatementAt(std::uint32_t statement);
  // Branch `b` of a connection's transactions (0 unless it is carried).
  TransactionBranch& Branch(ConnectionEvidence& connection, int b) {
    return b == 0 ? connection.transactions : carried_[connection.carried].more[b - 1];
  }
  const TransactionBranch& Branch(const ConnectionEvidence& connection, int b) const {
    return b == 0 ? connection.transactions : carried_[connection.carried].more[b - 1];
  }
  // The row ended: counts when long enough.
  void EndRow(std::uint32_t connection, const RunRow& row);
  void JoinRows(std::uint32_t connection, ConnectionEvidence& to, bool leadEnded,
                const RunRow& lead, const RunRow& row);

  FindingRules rules_;
  std::vector<ConnectionEvidence> connections_;  // by the model's connection id
  std::vector<CarriedEvidence> carried_;      // of a piece's model: by ConnectionEvidence::carried
  std::deque<StatementEvidence> statements_;  // by statement id, as far as any has evidence
  std::map<std::pair<std::uint32_t, std::uint32_t>, EvidenceTally> rows_;
};

}  // namespace qxtrace
