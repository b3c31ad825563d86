#include "model/finding_evidence.h"

#include "model/saturating.h"

namespace qxtrace {

namespace {

bool Before(std::uint32_t file, std::uint64_t line, std::uint32_t otherFile,
            std::uint64_t otherLine) {
  return file < otherFile || (file == otherFile && line < otherLine);
}

bool SameWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  if (text.size() == word.size()) return true;
  const unsigned char next = static_cast<unsigned char>(text[word.size()]);
  return !((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ||
           (next >= '0' && next <= '9') || next == '_' || next >= 0x80);
}

TitleId TitleNamed(const char* name) { return FindTitle(name); }

}  // namespace

void EvidenceTally::Add(std::uint64_t more, std::uint64_t moreMicros, std::uint32_t atFile,
                        std::uint64_t atLine) {
  if (more == 0) return;
  if (count == 0 || Before(atFile, atLine, file, line)) {
    file = atFile;
    line = atLine;
  }
  count += more;
  AddSaturating(micros, moreMicros);
}

void RunRow::Start(std::uint32_t of, std::uint64_t runMicros, std::uint32_t atFile,
                   std::uint64_t atLine) {
  statement = of;
  runs = 1;
  micros = runMicros;
  file = atFile;
  line = atLine;
}

void RunRow::Join(const RunRow& later) {
  if (later.runs == 0) return;
  if (runs == 0) {
    *this = later;
    return;
  }
  runs += later.runs;
  AddSaturating(micros, later.micros);
}

void FailureEvidence::Add(std::uint64_t requestMicros, std::uint64_t statementKey,
                          std::uint32_t file, std::uint64_t line) {
  AddSaturating(micros, requestMicros);
  if (Before(lastFile, lastLine, file, line)) {
    lastFile = file;
    lastLine = line;
  }
  ++statements[statementKey];
}

bool IsChangeStatement(std::string_view fingerprint) {
  std::size_t at = 0;
  while (at < fingerprint.size() && (fingerprint[at] == ' ' || fingerprint[at] == '(')) ++at;
  const std::string_view text = fingerprint.substr(at);
  return SameWord(text, "INSERT") || SameWord(text, "UPDATE") || SameWord(text, "DELETE");
}

void FindingEvidence::OnConnection(bool carried) {
  ConnectionEvidence connection;
  if (carried) {
    connection.carried = static_cast<std::uint32_t>(carried_.size());
    carried_.emplace_back();
    for (int b = 0; b < CarriedEvidence::kBranches; ++b)
      Branch(connection, b).changes = static_cast<std::uint8_t>(b % 3);
  }
  connections_.push_back(connection);
}

StatementEvidence& FindingEvidence::StatementAt(std::uint32_t statement) {
  if (statement >= statements_.size()) statements_.resize(std::size_t(statement) + 1);
  return statements_[statement];
}

void FindingEvidence::EndRow(std::uint32_t connection, const RunRow& row) {
  if (row.runs == 0 || row.runs < rules_.nPlusOneRuns) return;
  rows_[{connection, row.statement}].Add(row.runs, row.micros, row.file, row.line);
}

void FindingEvidence::OnRun(std::uint32_t connection, std::uint32_t statement,
                            const RunFigures& figures, std::uint32_t file, std::uint64_t line) {
  ConnectionEvidence& c = connections_[connection];
  StatementEvidence& s = StatementAt(statement);
  s.literalValues.Add(c.openLiterals);
  s.runs.Add(1, figures.micros, file, line);
  // A run that fetched a single row is a key lookup (n_plus_one's, when
  // they come in a row), not a result set read row by row.
  if (figures.rows > 1) s.fetches.Add(figures.rows, figures.fetchMicros, file, line);
  RunRow& row = c.row;
  if (row.runs > 0 && row.statement == statement) {
    ++row.runs;
    AddSaturating(row.micros, figures.micros);
    return;
  }
  if (row.runs > 0) {
    // A carried connection's first row may go on from the row before the
    // piece: the merge decides.
    if (c.carried != ConnectionEvidence::kNotCarried && !carried_[c.carried].leadEnded) {
      carried_[c.carried].lead = row;
      carried_[c.carried].leadEnded = true;
    } else {
      EndRow(connection, row);
    }
  }
  row.Start(statement, figures.micros, file, line);
}

void FindingEvidence::OnRequest(const RequestFacts& request, std::uint16_t flags,
                                std::uint32_t statement, bool change) {
  if (request.connection == kNoConnection) return;
  static const TitleId commit = TitleNamed("COMMIT");
  static const TitleId rollback = TitleNamed("ROLLBACK");
  static const TitleId disconnect = TitleNamed("DISCONNECT");
  ConnectionEvidence& c = connections_[request.connection];
  if (flags & kConnect) {
    AddSaturating(c.connectMicros, request.micros);
  } else if (!(flags & kShutdown) && request.title != disconnect) {
    ++c.requests;
  }
  if (request.error != nullptr) return;  // a failed request changes or ends nothing
  const int branches =
      c.carried != ConnectionEvidence::kNotCarried ? CarriedEvidence::kBranches : 1;
  if ((flags & kExecute) && statement != kNoStatement) {
    for (int b = 0; b < branches; ++b) {
      const bool isChange = statement == kCarriedStatement ? b >= 3 : change;
      TransactionBranch& branch = Branch(c, b);
      if (isChange && branch.changes < 2) ++branch.changes;
    }
  } else if (request.title == commit) {
    for (int b = 0; b < branches; ++b) {
      TransactionBranch& branch = Branch(c, b);
      if (branch.changes == 1) branch.commits.Add(1, request.micros, request.file, request.line);
      branch.changes = 0;
    }
  } else if (request.title == rollback) {
    for (int b = 0; b < branches; ++b) Branch(c, b).changes = 0;
  }
}

void FindingEvidence::MergeStatements(const FindingEvidence& later,
                                      const std::vector<std::uint32_t>& statementIds) {
  for (std::size_t i = 0; i < later.statements_.size(); ++i) {
    const StatementEvidence& theirs = later.statements_[i];
    if (theirs.runs.count == 0) continue;
    StatementEvidence& ours = StatementAt(statementIds[i]);
    ours.literalValues.Merge(theirs.literalValues);
    ours.runs.Merge(theirs.runs);
    ours.fetches.Merge(theirs.fetches);
  }
}

void FindingEvidence::JoinRows(std::uint32_t connection, ConnectionEvidence& to, bool leadEnded,
                               const RunRow& lead, const RunRow& row) {
  RunRow& open = to.row;
  if (!leadEnded) {
    // Every run of the piece was of one statement.
    if (row.runs == 0) return;
    if (open.runs > 0 && open.statement == row.statement) {
      open.Join(row);
    } else {
      EndRow(connection, open);
      open = row;
    }
    return;
  }
  if (open.runs > 0 && open.statement == lead.statement) {
    open.Join(lead);
    EndRow(connection, open);
  } else {
    EndRow(connection, open);
    EndRow(connection, lead);
  }
  open = row;
}

void FindingEvidence::MergeRows(const FindingEvidence& later, const std::vector<std::uint32_t>& ids,
                                const std::vector<std::uint32_t>& statementIds) {
  for (const auto& entry : later.rows_)
    rows_[{ids[entry.first.first], statementIds[entry.first.second]}].Merge(entry.second);
}

void FindingEvidence::ShiftLines(std::uint64_t delta) {
  const auto shift = [delta](std::uint64_t& line) {
    if (line != 0) line += delta;
  };
  for (ConnectionEvidence& connection : connections_) {
    shift(connection.row.line);
    shift(connection.transactions.commits.line);
  }
  for (CarriedEvidence& carried : carried_) {
    shift(carried.lead.line);
    for (TransactionBranch& branch : carried.more) shift(branch.commits.line);
  }
  for (StatementEvidence& statement : statements_) {
    shift(statement.runs.line);
    shift(statement.fetches.line);
  }
  for (auto& entry : rows_) shift(entry.second.line);
}

}  // namespace qxtrace
