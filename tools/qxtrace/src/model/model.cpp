#include "model/model.h"

#include <xxhash.h>

#include "model/fingerprint.h"
#include "model/request_sink.h"
#include "model/saturating.h"

namespace qxtrace {

Model::Model(Selection selection, std::size_t slowestCount)
    : selection_(std::move(selection)), commands_(TitleCount()), slowest_(slowestCount) {}

void Model::OnUnattributedTiming(std::uint64_t micros) {
  ++input_.unattributedTimings;
  AddSaturating(input_.unattributedMicros, micros);
}

std::uint32_t Model::OnConnectionStarted(std::uint64_t address, std::uint32_t file, std::uint64_t line) {
  ConnectionStats connection;
  connection.address = address;
  connection.file = file;
  connection.line = line;
  connections_.push_back(connection);
  openStatements_.emplace_back();
  if (!carriedIndex_.empty()) carriedIndex_.push_back(kNoConnection);
  return static_cast<std::uint32_t>(connections_.size() - 1);
}

void Model::OnConnectionDbms(std::uint32_t connection, std::string_view dbms) {
  connections_[connection].dbms.assign(dbms);
  if (connection < carriedIndex_.size() && carriedIndex_[connection] != kNoConnection) CarriedOf(connection).dbmsSet = true;
}

std::uint32_t Model::StatementForFingerprint(const std::string& fingerprint) {
  const auto found = statementByFingerprint_.find(fingerprint);
  if (found != statementByFingerprint_.end()) return found->second;
  const std::uint32_t id = static_cast<std::uint32_t>(statements_.size());
  statements_.emplace_back();
  statements_.back().fingerprint = fingerprint;
  statements_.back().fingerprintHash = XXH3_64bits(fingerprint.data(), fingerprint.size());
  statementByFingerprint_.emplace(fingerprint, id);
  return id;
}

std::uint32_t Model::StatementFor(std::string_view text) {
  std::uint64_t hash[2];
  FingerprintCache& cache = sharedCache_ != nullptr ? *sharedCache_ : cache_;
  std::uint32_t id = cache.Find(text, hash);
  if (id != FingerprintCache::kNone) return id;
  Fingerprint(text, fingerprintScratch_);
  id = StatementForFingerprint(fingerprintScratch_);
  cache.Store(hash, id);
  return id;
}

void Model::OnStatementOpened(std::uint32_t connection, std::string_view text, std::uint32_t file,
                              std::uint64_t line) {
  OpenStatement& open = openStatements_[connection];
  open = OpenStatement();
  open.open = true;
  open.statement = StatementFor(text);
  open.file = file;
  open.line = line;
}

void Model::OnStatementClosed(std::uint32_t connection, std::string_view text, std::string_view binds) {
  OpenStatement& open = openStatements_[connection];
  if (!open.open || open.statement == kCarriedStatement) return;
  open.open = false;
  if (!open.covered || !selection_.HoldsDuration(true, open.micros)) return;
  StatementStats& stats = statements_[open.statement];
  if (stats.TakesExample(open.micros, open.file, open.line)) {
    stats.example = ExampleText(text, binds);
    stats.exampleMicros = open.micros;
    stats.exampleFile = open.file;
    stats.exampleLine = open.line;
  }
  ++stats.count;
  // A run is its text executed at least once: a query's prepare runs it.
  stats.executions += open.executes > 0 ? open.executes : 1;
  AddSaturating(stats.totalMicros, open.micros);
  if (open.micros > stats.maxMicros) stats.maxMicros = open.micros;
  stats.rows += open.rows;
  AddSaturating(stats.affected, open.affected);
  stats.errors += open.errors;
  stats.durations.Add(open.micros);
}

void Model::CountError(const ErrorFacts& error) {
  ++errors_;
  ErrorGroup& group = errorGroups_[ErrorKey(error.code, error.hasDbmsCode, error.hasDbmsCode ? error.dbmsCode : 0)];
  if (group.count == 0 || error.file < group.file || (error.file == group.file && error.line < group.line)) {
    group.code = error.code;
    group.hasDbmsCode = error.hasDbmsCode;
    group.dbmsCode = error.dbmsCode;
    group.text.assign(error.text);
    group.file = error.file;
    group.line = error.line;
  }
  ++group.count;
}

void Model::OnRequestClosed(const RequestFacts& request) {
  const std::uint64_t address =
      request.connection == kNoConnection ? 0 : connections_[request.connection].address;
  if (!selection_.Covers(address, request.title)) return;
  OpenStatement* open = nullptr;
  if (request.inStatement && request.connection != kNoConnection && openStatements_[request.connection].open) {
    open = &openStatements_[request.connection];
    open->covered = true;
    AddSaturating(open->micros, request.micros);
    open->rows += request.rows;
    if (TitleAt(request.title).flags & kExecute) ++open->executes;
    AddSaturating(open->affected, request.affected);
    if (request.error != nullptr) ++open->errors;
  }
  if (!selection_.HoldsDuration(request.timed, request.micros)) return;

  ++requests_;
  AddSaturating(totalMicros_, request.micros);
  CommandStats& command = commands_[request.title];
  ++command.count;
  AddSaturating(command.totalMicros, request.micros);
  if (request.micros > command.maxMicros) command.maxMicros = request.micros;
  if (request.connection != kNoConnection) {
    ConnectionStats& connection = connections_[request.connection];
    ++connection.requests;
    AddSaturating(connection.totalMicros, request.micros);
  }
  if (request.error != nullptr) CountError(*request.error);
  timeline_.Add(request.connection, request.offset, request.micros, request.error != nullptr);
  if (request.timed) {
    latencies_.Add(request.micros);
    SlowRequest slow;
    slow.micros = request.micros;
    slow.file = request.file;
    slow.line = request.line;
    slow.ordinal = request.ordinal;
    slow.connection = request.connection;
    slow.title = request.title;
    slow.statement = open != nullptr ? open->statement : kNoStatement;
    slowest_.Offer(slow);
  }
  if (sink_ != nullptr) sink_->OnRequest(*this, request, open != nullptr ? open->statement : kNoStatement);
}

void Model::OnErrorOutsideRequest(std::uint32_t connection, const ErrorFacts& error) {
  // Without a request there is no title or duration to select it by.
  if (!selection_.titles.empty() || selection_.hasMinimum) return;
  if (!selection_.addresses.empty()) {
    if (connection == kNoConnection || !selection_.Covers(connections_[connection].address, kNoTitle)) return;
  }
  CountError(error);
}

std::vector<ErrorGroup> Model::ErrorGroups() const {
  std::vector<ErrorGroup> groups;
  for (const auto& entry : errorGroups_) groups.push_back(entry.second);
  return groups;
}

std::string ExampleText(std::string_view text, std::string_view binds) {
  std::string example(text);
  if (!binds.empty()) {
    example += "\n/* binds: ";
    example.append(binds);
    example += " */";
  }
  return example;
}

}  // namespace qxtrace
