#include "report/findings_view.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>

#include "format/prefix.h"
#include "model/saturating.h"
#include "report/figures.h"
#include "report/report_view.h"

namespace qxtrace {

namespace {

std::string FileName(const std::vector<std::string>& files, std::uint32_t file) {
  if (files.size() < 2 || file >= files.size()) return std::string();
  return files[file];
}

class FindingsBuilder {
 public:
  FindingsBuilder(const Model& model, const std::vector<std::string>& files, TextDecoder& decoder)
      : model_(model), files_(files), decoder_(decoder), rules_(model.Rules()) {}

  std::vector<FindingView> Build() {
    NPlusOne();
    Statements();
    CommitPerChange();
    ConnectionChurn();
    RepeatedErrors();
    std::sort(findings_.begin(), findings_.end(), [](const FindingView& a, const FindingView& b) {
      if (a.totalMicros != b.totalMicros) return a.totalMicros > b.totalMicros;
      if (a.count != b.count) return a.count > b.count;
      if (a.kind != b.kind) return a.kind < b.kind;
      if (a.file != b.file) return a.file < b.file;
      if (a.line != b.line) return a.line < b.line;
      if (a.identity != b.identity) return a.identity < b.identity;
      return a.connection < b.connection;
    });
    return std::move(findings_);
  }

 private:
  FindingView& Add(FindingKind kind, const EvidenceTally& tally) {
    FindingView finding;
    finding.kind = kind;
    finding.count = tally.count;
    finding.totalMicros = tally.micros;
    finding.file = FileName(files_, tally.file);
    finding.line = tally.line;
    finding.identity = FindingKindName(kind);
    findings_.push_back(std::move(finding));
    return findings_.back();
  }
  // `identifies`: the statement is what the finding is about.
  void NameStatement(FindingView& finding, std::uint32_t statement, bool identifies = true) {
    if (statement == kNoStatement) return;
    const KeptText& fingerprint = model_.Statements()[statement].fingerprint;
    finding.hasStatement = true;
    finding.statement = ShownText(decoder_, fingerprint);
    if (!identifies) return;
    finding.identity += '\n';
    finding.identity += IdentityOf(fingerprint);
  }
  void NameConnection(FindingView& finding, std::uint32_t connection) {
    finding.hasConnection = true;
    finding.connection = AddressText(model_.Connections()[connection].address);
  }

  // One statement's runs in rows of many on one connection: the rows that
  // ended, and those still open at the end.
  void NPlusOne() {
    const FindingEvidence& evidence = model_.Evidence();
    std::map<std::pair<std::uint32_t, std::uint32_t>, EvidenceTally> rows = evidence.Rows();
    const std::vector<ConnectionEvidence>& connections = evidence.Connections();
    for (std::uint32_t id = 0; id < connections.size(); ++id) {
      const RunRow& row = connections[id].row;
      if (row.runs > 0 && row.runs >= rules_.nPlusOneRuns)
        rows[{id, row.statement}].Add(row.runs, row.micros, row.file, row.line);
    }
    for (const auto& entry : rows) {
      FindingView& finding = Add(FindingKind::kNPlusOne, entry.second);
      NameStatement(finding, entry.first.second);
      NameConnection(finding, entry.first.first);
      finding.advice = fmt::format(
          "{} runs came in rows of {} or more on connection {}, each a round trip of its own: one "
          "statement for all of them (a join, or an IN list of the values) saves the trips.",
          finding.count, rules_.nPlusOneRuns, finding.connection);
    }
  }

  // Fingerprints sent with many literal values, and statements whose runs fetched
  // many rows one request at a time.
  void Statements() {
    const std::deque<StatementStats>& statements = model_.Statements();
    for (std::uint32_t id = 0; id < statements.size(); ++id) {
      const StatementEvidence* evidence = model_.Evidence().Statement(id);
      if (evidence == nullptr || statements[id].figures.count == 0) continue;
      const std::uint64_t texts = evidence->literalValues.Count();
      if (texts >= rules_.literalTexts) {
        EvidenceTally tally = evidence->runs;
        tally.count = texts;
        tally.micros = statements[id].figures.totalMicros;
        FindingView& finding = Add(FindingKind::kLiteralSql, tally);
        NameStatement(finding, id);
        finding.advice = fmt::format(
            "It was sent as {}{} texts with different literal values, each a new parse for the "
            "DBMS: with bind variables for its values it is prepared once.",
            evidence->literalValues.Estimated() ? "about " : "", texts);
      }
      if (evidence->fetches.count >= rules_.rowByRowFetches) {
        FindingView& finding = Add(FindingKind::kRowByRow, evidence->fetches);
        NameStatement(finding, id);
        finding.advice = fmt::format(
            "Its runs of several rows fetched {} rows with a fetch request each: let the "
            "statement return only the rows the application uses (filter, join or sum them in "
            "SQL).",
            finding.count);
      }
    }
  }

  void CommitPerChange() {
    const std::vector<ConnectionEvidence>& connections = model_.Evidence().Connections();
    for (std::uint32_t id = 0; id < connections.size(); ++id) {
      const EvidenceTally& commits = connections[id].transactions.commits;
      if (commits.count == 0 || commits.count < rules_.commitsPerChange) continue;
      FindingView& finding = Add(FindingKind::kCommitPerChange, commits);
      NameConnection(finding, id);
      finding.advice = fmt::format(
          "{} commits on connection {} each ended a transaction of a single change: commit once "
          "for a batch of changes.",
          finding.count, finding.connection);
    }
  }

  // Many connections that made a few requests each (their connects,
  // disconnects and shutdowns aside).
  void ConnectionChurn() {
    const std::vector<ConnectionEvidence>& evidence = model_.Evidence().Connections();
    const std::vector<ConnectionStats>& connections = model_.Connections();
    EvidenceTally churn;
    for (std::uint32_t id = 0; id < connections.size() && id < evidence.size(); ++id) {
      if (connections[id].requests == 0 || evidence[id].requests > rules_.churnRequests) continue;
      churn.Add(1, evidence[id].connectMicros, connections[id].file, connections[id].line);
    }
    if (churn.count == 0 || churn.count < rules_.churnConnections) return;
    FindingView& finding = Add(FindingKind::kConnectionChurn, churn);
    finding.advice = fmt::format(
        "{} connections made {} requests or fewer each: keep a connection open and use it again "
        "(a pool) rather than connecting for each piece of work.",
        finding.count, rules_.churnRequests);
  }

  void RepeatedErrors() {
    for (const ErrorGroup& group : model_.ErrorGroups()) {
      if (group.count < rules_.repeatedErrors) continue;
      EvidenceTally tally;
      tally.count = group.count;
      tally.micros = group.failingMicros;
      tally.file = group.file;
      tally.line = group.line;
      FindingView& finding = Add(FindingKind::kRepeatedError, tally);
      // What the group is, whatever statement it came from.
      finding.identity += fmt::format("\n{} {} {}", group.code,
                                      group.hasDbmsCode ? fmt::format("{}", group.dbmsCode) : "-",
                                      IdentityOf(group.text));
      NameStatement(finding, group.statement, false);
      const std::string text = ShownText(decoder_, group.text);
      finding.advice = fmt::format(
          "Error {}{}{} came back {} times: its cause is worth fixing, not retrying.", group.code,
          group.hasDbmsCode ? fmt::format(" (rc {})", group.dbmsCode) : std::string(),
          text.empty() ? std::string() : " \"" + ShortenedText(text, 60, "...") + "\"",
          finding.count);
    }
  }

  const Model& model_;
  const std::vector<std::string>& files_;
  TextDecoder& decoder_;
  const FindingRules& rules_;
  std::vector<FindingView> findings_;
};

}  // namespace

const char* FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kNPlusOne:
      return "n_plus_one";
    case FindingKind::kLiteralSql:
      return "literal_sql";
    case FindingKind::kRowByRow:
      return "row_by_row";
    case FindingKind::kCommitPerChange:
      return "commit_per_change";
    case FindingKind::kConnectionChurn:
      return "connection_churn";
    case FindingKind::kRepeatedError:
      return "repeated_error";
  }
  return "";
}

std::vector<FindingView> BuildFindings(const Model& model, const std::vector<std::string>& files,
                                       TextDecoder& decoder) {
  return FindingsBuilder(model, files, decoder).Build();
}

}  // namespace qxtrace
