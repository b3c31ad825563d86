// n_plus_one: one statement's runs in a row on one connection, many of
// them, each a round trip of its own.
//
// A piece's model does not know the statement of the run that was open on
// a carried connection when the piece began, nor that connection's open
// row: it keeps its first row apart (the merge joins it to the row before).
#pragma once

#include <cstdint>
#include <fmt/format.h>
#include <map>
#include <utility>
#include <vector>

#include "model/finding_kind.h"

namespace qxtrace {

// Runs of one statement one after the other on a connection.
struct RunRow {
  std::uint32_t statement = kNoStatement;
  std::uint64_t runs = 0;
  std::uint64_t micros = 0;
  std::uint32_t file = 0;  // of its first run
  std::uint64_t line = 0;

  void Start(std::uint32_t of, std::uint64_t runMicros, std::uint32_t atFile,
             std::uint64_t atLine) {
    statement = of;
    runs = 1;
    micros = runMicros;
    file = atFile;
    line = atLine;
  }
  // Adds the runs of `later`, which follow this row's and are of its statement.
  void Join(const RunRow& later) {
    if (later.runs == 0) return;
    if (runs == 0) {
      *this = later;
      return;
    }
    runs += later.runs;
    AddSaturating(micros, later.micros);
  }
};

struct NPlusOne {
  static constexpr const char* kName = "n_plus_one";

  struct Rule {
    std::uint64_t runs = 20;  // in a row on one connection
  };
  static constexpr Threshold<Rule> kThresholds[] = {
      {"--findings-n-plus-one", "RUNS",
       "n_plus_one: runs of one statement in a row on one connection.", &Rule::runs, 1}};

  class Evidence : public NoEvidence {
   public:
    void SetRule(const Rule& rule) { rule_ = rule; }

    void OnConnection(bool carried) {
      Connection connection;
      if (carried) {
        connection.carried = static_cast<std::uint32_t>(carried_.size());
        carried_.emplace_back();
      }
      connections_.push_back(connection);
    }

    void OnRun(std::uint32_t connection, std::uint32_t statement, const RunFigures& figures,
               std::uint32_t file, std::uint64_t line) {
      Connection& c = connections_[connection];
      RunRow& row = c.row;
      if (row.runs > 0 && row.statement == statement) {
        ++row.runs;
        AddSaturating(row.micros, figures.micros);
        return;
      }
      if (row.runs > 0) {
        // A carried connection's first row may go on from the row before
        // the piece: the merge decides.
        if (c.carried != kNotCarried && !carried_[c.carried].leadEnded) {
          carried_[c.carried].lead = row;
          carried_[c.carried].leadEnded = true;
        } else {
          EndRow(connection, row);
        }
      }
      row.Start(statement, figures.micros, file, line);
    }

    template <typename MapStatement>
    void AppendConnection(const Evidence& later, std::uint32_t theirs,
                          const MapStatement& mapStatement) {
      Connection connection = later.connections_[theirs];
      connection.row.statement = mapStatement(connection.row.statement);
      connections_.push_back(connection);
    }

    template <typename MapStatement>
    void MergeCarried(std::uint32_t ours, const Evidence& later, std::uint32_t theirs,
                      bool /*carriedChange*/, bool /*runEnded*/, const MapStatement& mapStatement) {
      const Connection& from = later.connections_[theirs];
      const CarriedLead& fromCarried = later.carried_[from.carried];
      RunRow lead = fromCarried.lead;
      lead.statement = mapStatement(lead.statement);
      RunRow row = from.row;
      row.statement = mapStatement(row.statement);
      JoinRows(ours, fromCarried.leadEnded, lead, row);
    }

    void MergeRest(const Evidence& later, const std::vector<std::uint32_t>& ids,
                   const std::vector<std::uint32_t>& statementIds) {
      for (const auto& entry : later.rows_)
        rows_[{ids[entry.first.first], statementIds[entry.first.second]}].Merge(entry.second);
    }

    void ShiftLines(std::uint64_t delta) {
      for (Connection& connection : connections_) ShiftLine(connection.row.line, delta);
      for (CarriedLead& carried : carried_) ShiftLine(carried.lead.line, delta);
      for (auto& entry : rows_) ShiftLine(entry.second.line, delta);
    }

    // The rows of at least the rule's runs, by connection and statement:
    // those that ended, and those still open.
    std::map<std::pair<std::uint32_t, std::uint32_t>, EvidenceTally> LongRows() const {
      std::map<std::pair<std::uint32_t, std::uint32_t>, EvidenceTally> rows = rows_;
      for (std::uint32_t id = 0; id < connections_.size(); ++id) {
        const RunRow& row = connections_[id].row;
        if (row.runs > 0 && row.runs >= rule_.runs)
          rows[{id, row.statement}].Add(row.runs, row.micros, row.file, row.line);
      }
      return rows;
    }

   private:
    static constexpr std::uint32_t kNotCarried = ~std::uint32_t(0);
    struct Connection {
      RunRow row;  // the open row
      // Of a piece's model, for a connection open when the piece began: its CarriedLead.
      std::uint32_t carried = kNotCarried;
    };
    // The row a carried connection's piece began with has ended, and waits in `lead`.
    struct CarriedLead {
      bool leadEnded = false;
      RunRow lead;
    };

    // The row ended: counts when long enough.
    void EndRow(std::uint32_t connection, const RunRow& row) {
      if (row.runs == 0 || row.runs < rule_.runs) return;
      rows_[{connection, row.statement}].Add(row.runs, row.micros, row.file, row.line);
    }
    void JoinRows(std::uint32_t connection, bool leadEnded, const RunRow& lead, const RunRow& row) {
      RunRow& open = connections_[connection].row;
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

    Rule rule_;
    std::vector<Connection> connections_;  // by the model's connection id
    std::vector<CarriedLead> carried_;     // by Connection::carried
    std::map<std::pair<std::uint32_t, std::uint32_t>, EvidenceTally> rows_;  // that ended
  };

  template <typename Out>
  static void Build(const Evidence& evidence, const Rule& rule, Out& out) {
    for (const auto& entry : evidence.LongRows()) {
      auto& finding = out.Add(entry.second);
      out.NameStatement(finding, entry.first.second);
      out.NameConnection(finding, entry.first.first);
      finding.advice = fmt::format(
          "{} runs came in rows of {} or more on connection {}, each a round trip of its own: one "
          "statement for all of them (a join, or an IN list of the values) saves the trips.",
          finding.count, rule.runs, finding.connection);
    }
  }
};

}  // namespace qxtrace
