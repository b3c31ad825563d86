// commit_per_change: on one connection, many commits that each ended a
// transaction of a single change.
//
// A piece's model does not know the transaction that was open on a
// carried connection when the piece began, nor whether the run open then
// is a change: it follows its transactions from each state they may have
// begun in and for each answer to whether that run is a change, and the
// merge takes the branch that holds.
#pragma once

#include <cstdint>
#include <fmt/format.h>
#include <vector>

#include "format/titles.h"
#include "model/finding_kind.h"

namespace qxtrace {

struct CommitPerChange {
  static constexpr const char* kName = "commit_per_change";

  struct Rule {
    std::uint64_t commits = 20;  // of a single change each, on one connection
  };
  static constexpr Threshold<Rule> kThresholds[] = {
      {"--findings-commit-per-change", "COMMITS",
       "commit_per_change: commits of a single change each on one connection.", &Rule::commits, 1}};

  // What a connection's transactions came to from one state: the changes
  // since the last commit or rollback (0, 1, or 2 for more), and the
  // commits that ended a transaction of a single change.
  struct Branch {
    std::uint8_t changes = 0;
    EvidenceTally commits;
  };

  class Evidence : public NoEvidence {
   public:
    void OnConnection(bool carried) {
      Connection connection;
      if (carried) {
        connection.carried = static_cast<std::uint32_t>(carried_.size());
        carried_.emplace_back();
        for (int b = 0; b < kBranches; ++b)
          BranchOf(connection, b).changes = static_cast<std::uint8_t>(b % 3);
      }
      connections_.push_back(connection);
    }

    void OnRequest(const RequestFacts& request, std::uint16_t flags, std::uint32_t statement,
                   bool change) {
      // A failed request changes or ends nothing.
      if (request.connection == kNoConnection || request.error != nullptr) return;
      static const TitleId commit = FindTitle("COMMIT");
      static const TitleId rollback = FindTitle("ROLLBACK");
      Connection& c = connections_[request.connection];
      const int branches = c.carried != kNotCarried ? kBranches : 1;
      if ((flags & kExecute) && statement != kNoStatement) {
        for (int b = 0; b < branches; ++b) {
          const bool isChange = statement == kCarriedStatement ? b >= 3 : change;
          Branch& branch = BranchOf(c, b);
          if (isChange && branch.changes < 2) ++branch.changes;
        }
      } else if (request.title == commit) {
        for (int b = 0; b < branches; ++b) {
          Branch& branch = BranchOf(c, b);
          if (branch.changes == 1)
            branch.commits.Add(1, request.micros, request.file, request.line);
          branch.changes = 0;
        }
      } else if (request.title == rollback) {
        for (int b = 0; b < branches; ++b) BranchOf(c, b).changes = 0;
      }
    }

    template <typename MapStatement>
    void AppendConnection(const Evidence& later, std::uint32_t theirs, const MapStatement&) {
      connections_.push_back(later.connections_[theirs]);
    }
    template <typename MapStatement>
    void MergeCarried(std::uint32_t ours, const Evidence& later, std::uint32_t theirs,
                      bool carriedChange, bool, const MapStatement&) {
      Branch& branch = connections_[ours].transactions;
      const Branch& taken =
          later.BranchOf(later.connections_[theirs], (carriedChange ? 3 : 0) + branch.changes);
      branch.commits.Merge(taken.commits);
      branch.changes = taken.changes;
    }
    void ShiftLines(std::uint64_t delta) {
      for (Connection& connection : connections_)
        ShiftLine(connection.transactions.commits.line, delta);
      for (Carried& carried : carried_)
        for (Branch& branch : carried.more) ShiftLine(branch.commits.line, delta);
    }

    // The commits of a single change each, by connection id.
    std::size_t Connections() const { return connections_.size(); }
    const EvidenceTally& Commits(std::uint32_t connection) const {
      return connections_[connection].transactions.commits;
    }

   private:
    static constexpr std::uint32_t kNotCarried = ~std::uint32_t(0);
    // Branch b of a carried connection: one for each answer to whether the
    // carried run is a change (b / 3) and each number of changes its
    // transaction began with (b % 3).
    static constexpr int kBranches = 6;
    struct Connection {
      Branch transactions;                  // from the start, or, carried, branch 0
      std::uint32_t carried = kNotCarried;  // of a piece's model: into carried_
    };
    struct Carried {
      Branch more[kBranches - 1];  // branches 1 to 5
    };

    Branch& BranchOf(Connection& connection, int b) {
      return b == 0 ? connection.transactions : carried_[connection.carried].more[b - 1];
    }
    const Branch& BranchOf(const Connection& connection, int b) const {
      return b == 0 ? connection.transactions : carried_[connection.carried].more[b - 1];
    }

    std::vector<Connection> connections_;  // by the model's connection id
    std::vector<Carried> carried_;
  };

  template <typename Out>
  static void Build(const Evidence& evidence, const Rule& rule, Out& out) {
    for (std::uint32_t id = 0; id < evidence.Connections(); ++id) {
      const EvidenceTally& commits = evidence.Commits(id);
      if (commits.count == 0 || commits.count < rule.commits) continue;
      auto& finding = out.Add(commits);
      out.NameConnection(finding, id);
      finding.advice = fmt::format(
          "{} commits on connection {} each ended a transaction of a single change: commit once "
          "for a batch of changes.",
          finding.count, finding.connection);
    }
  }
};

}  // namespace qxtrace
