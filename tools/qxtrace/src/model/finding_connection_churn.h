// connection_churn: many connections that made a few requests each.
#pragma once

#include <cstdint>
#include <fmt/format.h>
#include <vector>

#include "format/titles.h"
#include "model/finding_kind.h"

namespace qxtrace {

// Keeps two figures for each connection, its few-or-many count and its connect time, and Build
// turns the connections under the limit into one finding. Entries must stay in the order of the
// model's connection ids, since Build reads both lists by the same id.
struct ConnectionChurn {
  static constexpr const char* kName = "connection_churn";

  struct Rule {
    std::uint64_t connections = 20;  // of a few requests each
    std::uint64_t requests = 10;     // how few: at most this many
  };
  static constexpr Threshold<Rule> kThresholds[] = {
      {"--findings-churn", "CONNECTIONS", "connection_churn: connections of few requests each.",
       &Rule::connections, 1},
      {"--findings-churn-requests", "REQUESTS",
       "connection_churn: how few (at most; connect, disconnect and shutdown aside).",
       &Rule::requests, 0}};

  class Evidence : public NoEvidence {
   public:
    struct Connection {
      // Selected requests besides connect, disconnect and shutdown.
      std::uint64_t requests = 0;
      std::uint64_t connectMicros = 0;
    };

    void OnConnection(bool) { connections_.emplace_back(); }
    void OnRequest(const RequestFacts& request, std::uint16_t flags, std::uint32_t, bool) {
      // Such a request has no entry to index, so it must leave before the lookup below.
      if (request.connection == kNoConnection) return;
      static const TitleId disconnect = FindTitle("DISCONNECT");
      Connection& c = connections_[request.connection];
      // Tested first, so a connect adds its time but is not counted, whatever its other flags.
      if (flags & kConnect) {
        AddSaturating(c.connectMicros, request.micros);
      } else if (!(flags & kShutdown) && request.title != disconnect) {
        ++c.requests;
      }
    }
    template <typename MapStatement>
    void AppendConnection(const Evidence& later, std::uint32_t theirs, const MapStatement&) {
      connections_.push_back(later.connections_[theirs]);
    }
    // A connection that spans two pieces has part of its count in each: 6 requests here and 7 in
    // the piece make 13, over the default limit of 10, though either part alone is under it.
    template <typename MapStatement>
    void MergeCarried(std::uint32_t ours, const Evidence& later, std::uint32_t theirs, bool, bool,
                      const MapStatement&) {
      connections_[ours].requests += later.connections_[theirs].requests;
      connections_[ours].connectMicros += later.connections_[theirs].connectMicros;
    }
    const std::vector<Connection>& Connections() const { return connections_; }

   private:
    std::vector<Connection> connections_;  // by the model's connection id
  };

  // One finding of all such connections (their connects, disconnects and
  // shutdowns aside).
  template <typename Out>
  static void Build(const Evidence& evidence, const Rule& rule, Out& out) {
    const auto& connections = out.Connections();
    const std::vector<Evidence::Connection>& kept = evidence.Connections();
    EvidenceTally churn;
    for (std::uint32_t id = 0; id < connections.size() && id < kept.size(); ++id) {
      // The model's own count drops connections without requests; the kept count decides what is
      // few. By default 10 kept requests still qualify and 11 do not.
      if (connections[id].requests == 0 || kept[id].requests > rule.requests) continue;
      // Only connect time is tallied, so the finding's time leaves out the other requests.
      churn.Add(1, kept[id].connectMicros, connections[id].file, connections[id].line);
    }
    // The zero test keeps an empty tally from becoming a finding even under a rule of 0
    // connections.
    if (churn.count == 0 || churn.count < rule.connections) return;
    auto& finding = out.Add(churn);
    finding.advice = fmt::format(
        "{} connections made {} requests or fewer each: keep a connection open and use it again "
        "(a pool) rather than connecting for each piece of work.",
        finding.count, rule.requests);
  }
};

}  // namespace qxtrace
