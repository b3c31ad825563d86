/*
 * Adds up what a parser reports about connections, statement runs and requests.
 * OnConnectionStarted hands out the id that later calls use, unchecked, to index both connections_
 * and openStatements_. OnStatementOpened resolves a text to its statement, OnRequestClosed adds a
 * selected request to the totals and to the run open on its connection, and OnStatementClosed
 * hands the run's figures to the statement, so the calls have to come in that order. ErrorGroups
 * and OpenRuns build their answers from this state without changing it.
 */
#include "model/model.h"

#include <xxhash.h>

#include "model/fingerprint.h"
#include "model/request_sink.h"
#include "model/saturating.h"

namespace qxtrace {

// coversEverything_ reads the member selection_, which is declared before it and so already
// filled; the parameter has been moved from by then.
Model::Model(Selection selection, std::size_t slowestCount)
    : selection_(std::move(selection)),
      coversEverything_(selection_.addresses.empty() && selection_.titles.empty()),
      commands_(TitleCount()),
      slowest_(slowestCount) {}

void Model::OnUnattributedTiming(std::uint64_t micros) {
  ++input_.unattributedTimings;
  AddSaturating(input_.unattributedMicros, micros);
}

std::uint32_t Model::OnConnectionStarted(std::uint64_t address, std::uint32_t file,
                                         std::uint64_t line) {
  ConnectionStats connection;
  connection.address = address;
  connection.file = file;
  connection.line = line;
  connections_.push_back(connection);
  openStatements_.emplace_back();
  // An empty carriedIndex_ stays empty; one in use gets an entry for the new connection too, so
  // that connection ids still index it.
  if (!carriedIndex_.empty()) carriedIndex_.push_back(kNoConnection);
  evidence_.OnConnection(false);
  return static_cast<std::uint32_t>(connections_.size() - 1);
}

void Model::OnConnectionDbms(std::uint32_t connection, std::string_view dbms) {
  Keep(dbms, connections_[connection].dbms);
  if (connection < carriedIndex_.size() && carriedIndex_[connection] != kNoConnection)
    CarriedOf(connection).dbmsSet = true;
}

std::uint32_t Model::StatementForFingerprint(const KeptText& fingerprint, std::uint64_t hash) {
  const std::uint32_t found = statementIndex_.Find(hash, [&](std::uint32_t id) {
    const StatementStats& s = statements_[id];
    // Equal hashes alone are no match: the kept fingerprint is compared too, so that colliding
    // texts get statements of their own.
    return s.fingerprintHash == hash && s.fingerprint == fingerprint;
  });
  if (found != StatementIndex::kNone) return found;
  // Room first: when memory runs out, nothing is half added.
  statementIndex_.Reserve([this](std::uint32_t id) { return statements_[id].fingerprintHash; });
  const std::uint32_t id = static_cast<std::uint32_t>(statements_.size());
  statements_.emplace_back();
  statements_.back().fingerprint = fingerprint;
  statements_.back().fingerprintHash = hash;
  statementIndex_.Add(hash, id);
  return id;
}

void Model::ReleaseLookups() {
  statementIndex_.Release();
  cache_ = FingerprintCache();
  // The setting is read before the fingerprinter is replaced and then put back; otherwise later
  // texts could be fingerprinted differently from the statements already held.
  const bool doubleByte = fingerprinter_.DoubleByte();
  fingerprinter_ = Fingerprinter();
  fingerprinter_.SetDoubleByte(doubleByte);
}

std::uint32_t Model::StatementFor(std::string_view text, std::uint64_t& literals) {
  FingerprintCache::Key key;
  FingerprintCache& cache = sharedCache_ != nullptr ? *sharedCache_ : cache_;
  std::uint32_t id = cache.Find(text, key, literals);
  if (id != FingerprintCache::kNone) return id;
  const std::string_view fingerprint = fingerprinter_.Write(text, literals);
  Keep(fingerprint, keptScratch_);
  // The hash covers the whole fingerprint: one of 5000 bytes is hashed in full, while keptScratch_
  // holds its first 4096.
  id = StatementForFingerprint(keptScratch_, XXH3_64bits(fingerprint.data(), fingerprint.size()));
  cache.Store(key, id, literals);
  return id;
}

void Model::OnStatementOpened(std::uint32_t connection, std::string_view text, std::uint32_t file,
                              std::uint64_t line) {
  OpenStatement& open = openStatements_[connection];
  // A run still open here is dropped with its figures, so it has to be closed first to count.
  open = OpenStatement();
  open.open = true;
  std::uint64_t literals = 0;
  open.statement = StatementFor(text, literals);
  open.file = file;
  open.line = line;
  evidence_.OnRunOpened(connection, open.statement, literals);
}

void Model::OnStatementClosed(std::uint32_t connection, std::string_view text,
                              std::uint64_t textBytes, const KeptText& binds) {
  OpenStatement& open = openStatements_[connection];
  // A carried run has no statement id to index statements_ with; it ends through
  // OnCarriedStatementClosed instead.
  if (!open.open || open.statement == kCarriedStatement) return;
  open.open = false;
  // No selected request acted on this run, so it adds neither a run nor an example.
  if (!open.covered) return;
  evidence_.OnRun(connection, open.statement, open.figures, open.file, open.line);
  StatementStats& stats = statements_[open.statement];
  if (stats.TakesExample(open.figures.micros, open.file, open.line)) {
    stats.example = ExampleOf(text, textBytes, binds);
    stats.exampleMicros = open.figures.micros;
    stats.exampleFile = open.file;
    stats.exampleLine = open.line;
  }
  stats.AddRun(open.figures);
}

void Model::CountError(const ErrorFacts& error, std::uint64_t micros, std::uint64_t statementKey) {
  ++errors_;
  ErrorKey key;
  key.code = error.code;
  key.hasDbmsCode = error.hasDbmsCode;
  // Zeroed without a DBMS code, so that a leftover value cannot split one group into two.
  key.dbmsCode = error.hasDbmsCode ? error.dbmsCode : 0;
  key.text = *error.text;
  ErrorTally& tally = errorGroups_[std::move(key)];
  tally.Add(error.file, error.line);
  tally.failures.Add(micros, statementKey, error.file, error.line);
}

void Model::OnRequestClosed(const RequestFacts& request) {
  if (!coversEverything_) {
    const std::uint64_t address =
        request.connection == kNoConnection ? 0 : connections_[request.connection].address;
    if (!selection_.Covers(address, request.title)) return;
  }
  if (!selection_.HoldsDuration(request.timed, request.micros)) return;
  // A run's figures are those of its selected requests, as every other
  // sum is: a filter never counts a request it left out.
  OpenStatement* open = nullptr;
  if (request.inStatement && request.connection != kNoConnection &&
      openStatements_[request.connection].open) {
    open = &openStatements_[request.connection];
    open->covered = true;
    open->figures.Add(request);
  }

  ++requests_;
  AddSaturating(totalMicros_, request.micros);
  commands_[request.title].Add(request.micros);
  if (request.connection != kNoConnection)
    connections_[request.connection].AddRequest(request.micros);
  const std::uint32_t statement = open != nullptr ? open->statement : kNoStatement;
  if (request.error != nullptr) {
    // Which statement a carried run belongs to is known only at the merge, so until then its
    // failures are tallied under a key made from the connection.
    CountError(*request.error, request.micros,
               statement == kCarriedStatement ? FailureEvidence::CarriedKey(request.connection)
                                              : statement);
  }
  const std::uint16_t flags = TitleAt(request.title).flags;
  // The size check comes before the lookup because statement may be kNoStatement or
  // kCarriedStatement, neither of which is an index into statements_.
  evidence_.OnRequest(request, flags, statement,
                      (flags & kExecute) && statement < statements_.size() &&
                          IsChangeStatement(statements_[statement].fingerprint.text));
  // Untimed requests count here and in the sums above, whereas the histogram and the slowest list
  // below take timed ones only.
  timeline_.Add(request.connection, request.offset, request.micros, request.error != nullptr);
  if (request.timed) {
    latencies_.Add(request.micros);
  }
  if (request.timed && slowest_.MayKeep(request.micros)) {
    SlowRequest slow;
    slow.micros = request.micros;
    slow.file = request.file;
    slow.line = request.line;
    slow.ordinal = request.ordinal;
    slow.connection = request.connection;
    slow.title = request.title;
    slow.statement = statement;
    slowest_.Offer(slow);
  }
  // Comes last, so that the sink sees a model whose sums already include this request.
  if (sink_ != nullptr) sink_->OnRequest(*this, request, statement);
}

void Model::OnErrorOutsideRequest(std::uint32_t connection, const ErrorFacts& error) {
  // Without a request there is no title or duration to select it by.
  if (!selection_.titles.empty() || selection_.hasMinimum) return;
  if (!selection_.addresses.empty()) {
    if (connection == kNoConnection ||
        !selection_.Covers(connections_[connection].address, kNoTitle))
      return;
  }
  // The error counts in errors_ and in its group, with no time and no statement; requests_ stays
  // as it was.
  CountError(error, 0, kNoStatement);
}

std::vector<Model::OpenRun> Model::OpenRuns() const {
  std::vector<OpenRun> runs;
  for (const OpenStatement& open : openStatements_) {
    // As OnStatementClosed judges it.
    if (!open.open || open.statement >= statements_.size() || !open.covered ||
        !selection_.HoldsDuration(true, open.figures.micros))
      continue;
    runs.push_back({open.statement, open.figures});
  }
  return runs;
}

std::vector<ErrorGroup> Model::ErrorGroups() const {
  std::vector<ErrorGroup> groups;
  for (const auto& entry : errorGroups_) {
    ErrorGroup group;
    group.code = entry.first.code;
    group.hasDbmsCode = entry.first.hasDbmsCode;
    group.dbmsCode = entry.first.dbmsCode;
    group.text = entry.first.text;
    group.count = entry.second.count;
    group.file = entry.second.file;
    group.line = entry.second.line;
    const FailureEvidence& failures = entry.second.failures;
    group.failingMicros = failures.micros;
    group.lastFile = failures.lastFile;
    group.lastLine = failures.lastLine;
    // The statement most of them acted on, when more acted on it than on
    // none (a tie says nothing of the statement); of equal ones the first
    // by its fingerprint.
    std::uint64_t most = 0;
    std::uint64_t onNone = 0;
    for (const auto& on : failures.statements) {
      if (on.first >= statements_.size()) {
        onNone += on.second;
        continue;
      }
      const std::uint32_t id = static_cast<std::uint32_t>(on.first);
      // With 3 failures on each of two statements, the one whose fingerprint sorts first wins,
      // whatever order the tallies come in.
      if (on.second > most ||
          (on.second == most && group.statement != kNoStatement &&
           statements_[id].fingerprint < statements_[group.statement].fingerprint)) {
        most = on.second;
        group.statement = id;
      }
    }
    // onNone sums the failures whose key is no statement id. With most at 3, an onNone of 2 keeps
    // the statement and an onNone of 3 drops it; with no failures at all, 0 against 0 also gives
    // kNoStatement.
    if (onNone >= most) group.statement = kNoStatement;
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace qxtrace
