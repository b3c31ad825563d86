// The model of a piece of an input, and its merge into the model of the
// pieces before: connections that were open when the piece began continue
// the earlier pieces' own, with the request and statement run that were
// open then.
#include "model/model.h"
#include "model/saturating.h"

namespace qxtrace {

// Keeps what a piece does on connections already open at its start, and joins it to the model of
// the earlier input. While the piece is read, such a connection gets a placeholder run, and the
// close of its carried request or run is set aside in carried_ and carriedRuns_, as its statement
// is not known yet. ShiftLines adjusts the piece's line numbers, which the merge copies as they
// stand. MergePiece maps the piece's statement and connection ids to ours, replays the closes set
// aside on our open runs, then uses both maps for the errors, slow requests and timeline.
std::uint32_t Model::OnConnectionCarried(std::uint64_t address) {
  const std::uint32_t id = static_cast<std::uint32_t>(connections_.size());
  ConnectionStats connection;
  connection.address = address;
  connections_.push_back(connection);
  OpenStatement run;
  run.open = true;
  run.statement = kCarriedStatement;
  openStatements_.push_back(run);
  // With id 3 and an empty index, ids 0 to 2 get kNoConnection and id 3 gets its place in
  // carried_, which is also its place in carriedRuns_.
  carriedIndex_.resize(id, kNoConnection);
  carriedIndex_.push_back(static_cast<std::uint32_t>(carried_.size()));
  carried_.emplace_back();
  carried_.back().connection = id;
  carriedRuns_.emplace_back();
  evidence_.OnConnection(true);
  return id;
}

// The connection must be a carried one, as nothing is checked here; Carried returns null for the
// others.
CarriedConnection& Model::CarriedOf(std::uint32_t connection) {
  return carried_[carriedIndex_[connection]];
}

const CarriedConnection* Model::Carried(std::uint32_t connection) const {
  if (connection >= carriedIndex_.size() || carriedIndex_[connection] == kNoConnection)
    return nullptr;
  return &carried_[carriedIndex_[connection]];
}

void Model::OnCarriedRequestClosed(const RequestFacts& request) {
  CarriedConnection& carried = CarriedOf(request.connection);
  carried.requestClosed = true;
  carried.request = request;
  carried.request.error = nullptr;  // kept in `error`, pointed to again at the merge
  carried.requestFailed = request.error != nullptr;
  if (carried.requestFailed) {
    carried.error = *request.error;
    carried.errorText = *request.error->text;
    // A pointer to errorText would dangle once carried_ grows and moves its records.
    carried.error.text = nullptr;
  }
}

void Model::OnCarriedStatementClosed(std::uint32_t connection, std::uint64_t bindsLine,
                                     const KeptText& binds) {
  CarriedConnection& carried = CarriedOf(connection);
  OpenStatement& open = openStatements_[connection];
  carried.runClosed = true;
  // Saved before the reset below, because openStatements_ then holds the run the piece opens
  // itself.
  carriedRuns_[carriedIndex_[connection]] = open;
  carried.bindsLine = bindsLine;
  carried.binds = binds;
  open = OpenStatement();
}

void Model::ShiftLines(std::uint64_t delta) {
  // Every line number the model holds (0 stands for none); a field added
  // with a line number is shifted here too.
  const auto shift = [delta](std::uint64_t& line) {
    if (line != 0) line += delta;
  };
  for (StatementStats& statement : statements_) shift(statement.exampleLine);
  for (ConnectionStats& connection : connections_) shift(connection.line);
  for (OpenStatement& open : openStatements_) shift(open.line);
  for (OpenStatement& open : carriedRuns_) shift(open.line);
  for (CarriedConnection& carried : carried_) {
    shift(carried.request.line);
    shift(carried.request.closedLine);
    shift(carried.error.line);
    shift(carried.bindsLine);
  }
  for (auto& entry : errorGroups_) {
    shift(entry.second.line);
    shift(entry.second.failures.lastLine);
  }
  evidence_.ShiftLines(delta);
  slowest_.ShiftLines(delta);
}

// With no links to give, `later` must hold no carried connection: MergePiece reads links[id] for
// each of those.
void Model::Merge(const Model& later) {
  std::vector<std::uint32_t> ids;
  std::vector<std::uint32_t> statements;
  MergePiece(later, {}, ids, statements);
}

void Model::MergePiece(const Model& later, const std::vector<CarriedLink>& links,
                       std::vector<std::uint32_t>& ids, std::vector<std::uint32_t>& statements) {
  input_.Merge(later.input_);
  requests_ += later.requests_;
  errors_ += later.errors_;
  AddSaturating(totalMicros_, later.totalMicros_);

  std::vector<std::uint32_t> statementIds(later.statements_.size());
  for (std::size_t i = 0; i < later.statements_.size(); ++i) {
    const StatementStats& theirs = later.statements_[i];
    statementIds[i] = StatementForFingerprint(theirs.fingerprint, theirs.fingerprintHash);
    statements_[statementIds[i]].Merge(theirs);
  }
  // The two special values are no indexes and pass through. If statementIds is {2, 5}, the piece's
  // statement 1 becomes our 5.
  const auto mapStatement = [&statementIds](std::uint32_t statement) {
    return statement == kNoStatement || statement == kCarriedStatement ? statement
                                                                       : statementIds[statement];
  };
  evidence_.MergeStatements(later.evidence_, statementIds);

  // Connections: a carried one continues ours, the others follow ours.
  ids.assign(later.connections_.size(), kNoConnection);
  statements.assign(later.connections_.size(), kNoStatement);
  for (std::uint32_t id = 0; id < later.connections_.size(); ++id) {
    const ConnectionStats& theirs = later.connections_[id];
    const CarriedConnection* carried = later.Carried(id);
    if (carried == nullptr) {
      ids[id] = static_cast<std::uint32_t>(connections_.size());
      connections_.push_back(theirs);
      OpenStatement open = later.openStatements_[id];
      open.statement = mapStatement(open.statement);
      openStatements_.push_back(open);
      // An empty index already means that no connection is carried.
      if (!carriedIndex_.empty()) carriedIndex_.push_back(kNoConnection);
      evidence_.AppendConnection(later.evidence_, id, mapStatement);
      continue;
    }
    const CarriedLink& link = links[id];
    const std::uint32_t ours = link.connection;
    ids[id] = ours;
    connections_[ours].Merge(theirs);
    if (carried->dbmsSet) connections_[ours].dbms = theirs.dbms;
    // This reference is used across the calls below, so they must not grow openStatements_.
    OpenStatement& open = openStatements_[ours];
    // Our own run may still be a placeholder, when this model is a piece too; kCarriedStatement
    // must not reach the statements_ lookup below.
    const bool runOpen = link.runOpen && open.open && open.statement != kCarriedStatement;
    if (runOpen) statements[id] = open.statement;

    if (carried->requestClosed) {
      RequestFacts request = carried->request;
      ErrorFacts error = carried->error;
      error.text = &carried->errorText;
      request.error = carried->requestFailed ? &error : nullptr;
      request.connection = ours;
      // The request and its error are local copies, valid only during the call below.
      request.inStatement = link.requestActs && runOpen;
      OnRequestClosed(request);
    }
    if (runOpen) {
      // What the piece's requests added to the run.
      const OpenStatement& added = carried->runClosed ? later.carriedRuns_[later.carriedIndex_[id]]
                                                      : later.openStatements_[id];
      open.covered = open.covered || added.covered;
      // Ours comes first in the input, which Merge relies on. If our run has 2 executes and the
      // piece saw a fetch and then 1 execute, the piece's ranByItsPrepare is ignored and the run
      // counts 3 executions, not 4.
      open.figures.Merge(added.figures);
      if (carried->runClosed) OnStatementClosed(ours, link.text, link.textBytes, link.binds);
    }
    if (carried->runClosed) {
      // The run the piece opened after the carried one, if any.
      OpenStatement next = later.openStatements_[id];
      next.statement = mapStatement(next.statement);
      open = next;
    }
    // Read from `statements`, since `open` may be the next run by now.
    const std::uint32_t carriedRun = statements[id];
    evidence_.MergeCarried(
        ours, later.evidence_, id,
        carriedRun != kNoStatement && IsChangeStatement(statements_[carriedRun].fingerprint.text),
        carried->runClosed, mapStatement);
  }
  evidence_.MergeRest(later.evidence_, ids, statementIds);

  for (std::size_t i = 0; i < commands_.size(); ++i) commands_[i].Merge(later.commands_[i]);
  // A failing request of a piece that acted on the run it carried acted on
  // the statement that run turned out to be.
  const auto mapFailureKey = [&](std::uint64_t key) -> std::uint64_t {
    // Tested first, as kNoStatement also lies below 2^32 and would index statementIds. A key from
    // 2^32 up holds the piece's connection id in its low half: 2^32 + 7 gives statements[7].
    if (key == kNoStatement) return key;
    if (key >= (std::uint64_t(1) << 32)) return statements[static_cast<std::uint32_t>(key)];
    return statementIds[static_cast<std::size_t>(key)];
  };
  for (const auto& entry : later.errorGroups_) {
    ErrorTally& tally = errorGroups_[entry.first];
    tally.Merge(entry.second);
    tally.failures.Merge(entry.second.failures, mapFailureKey);
  }
  for (SlowRequest slow : later.slowest_.Sorted()) {
    // The piece's own id is kept, because `statements` is indexed by it and slow.connection is
    // overwritten with ours.
    const std::uint32_t connection = slow.connection;
    if (connection != kNoConnection) slow.connection = ids[connection];
    slow.statement =
        slow.statement == kCarriedStatement ? statements[connection] : mapStatement(slow.statement);
    slowest_.Offer(slow);
  }
  latencies_.Merge(later.latencies_);
  timeline_.Merge(later.timeline_, ids);
}

}  // namespace qxtrace
