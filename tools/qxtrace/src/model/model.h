// The model: what the parser's events add up to. It knows nothing of lines;
// the reports only read it. Every part of it is a sum, a maximum, a
// mergeable histogram or a list with full tie-breaks, so the models of
// pieces of a file, merged in file order, equal the model of the whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "format/titles.h"
#include "model/facts.h"
#include "model/finding_evidence.h"
#include "model/finding_rules.h"
#include "model/fingerprint.h"
#include "model/fingerprint_cache.h"
#include "model/kept_text.h"
#include "model/latency_buckets.h"
#include "model/selection.h"
#include "model/statement_index.h"
#include "model/stats.h"
#include "model/timeline.h"
#include "model/top_requests.h"

namespace qxtrace {

class RequestSink;

// What a piece of an input did to a connection that was open when the
// piece began (its id in the piece's model is `connection`).
struct CarriedConnection {
  std::uint32_t connection = kNoConnection;
  // The request that was open then, completed in the piece.
  bool requestClosed = false;
  RequestFacts request;  // its error in `error`, whose text is `errorText`
  bool requestFailed = false;
  ErrorFacts error;
  KeptText errorText;
  bool dbmsSet = false;  // its connect was read in the piece
  // The statement run that was open then ended in the piece (what the
  // piece's requests added to it is kept by the model).
  bool runClosed = false;
  std::uint64_t bindsLine = 0;
  KeptText binds;
};

// What the pieces before know of a connection a later piece carried: the
// connection it continues, and the run and request the piece could not see.
struct CarriedLink {
  std::uint32_t connection = kNoConnection;  // in the model of the pieces before
  bool runOpen = false;                      // a statement run was open on it
  bool requestActs = false;                  // its open request acts on that run
  std::string text;                          // the run's text (its kept start)
  std::uint64_t textBytes = 0;               // and its length in the trace
  KeptText binds;                            // the run's bind values, the piece's included
};

class Model {
 public:
  Model(Selection selection, std::size_t slowestCount);

  // ---- Input facts
  void CountFile() { ++input_.files; }
  void CountLine() { ++input_.lines; }
  void CountLines(std::uint64_t count) { input_.lines += count; }
  void CountUnparsedLine() { ++input_.unparsedLines; }
  void CountInvalidBytes(std::uint64_t count) { input_.invalidBytes += count; }
  void OnUnattributedTiming(std::uint64_t micros);
  // The input reaches byte `end` (the offset after its last byte).
  void ReachOffset(std::uint64_t end) { timeline_.Reach(end); }

  // ---- Events of the parser
  // Returns the id of a new connection.
  std::uint32_t OnConnectionStarted(std::uint64_t address, std::uint32_t file, std::uint64_t line);
  void OnConnectionDbms(std::uint32_t connection, std::string_view dbms);
  // A statement run starts on the connection with this text; it ends at
  // OnStatementClosed, and the requests between that act on it add to it.
  void OnStatementOpened(std::uint32_t connection, std::string_view text, std::uint32_t file,
                         std::uint64_t line);
  // `text` is the run's text as kept, `textBytes` its length in the trace.
  void OnStatementClosed(std::uint32_t connection, std::string_view text, std::uint64_t textBytes,
                         const KeptText& binds);
  void OnRequestClosed(const RequestFacts& request);
  // An error line that no request of the trace can take (a failure of an
  // untitled request, of a connection's start).
  void OnErrorOutsideRequest(std::uint32_t connection, const ErrorFacts& error);

  // Adds the model of the input that follows this one's.
  void Merge(const Model& later);
  // Frees what only finding statements by their text needs: after reading
  // stopped for want of memory, the room the report needs.
  void ReleaseLookups();

  // ---- Pieces of an input read apart (model/piece_merge.cpp)
  // A connection that was open before the piece began: returns its id. Its
  // statement run is kCarriedStatement until the piece's parser closes it.
  std::uint32_t OnConnectionCarried(std::uint64_t address);
  // The request that was open on a carried connection when the piece's
  // head ended is complete; whether it acted on the run is the earlier
  // pieces' to say, so it waits for the merge.
  void OnCarriedRequestClosed(const RequestFacts& request);
  // The carried run ends; `binds` are the bind values this piece saw for
  // it, of the request on line `bindsLine`.
  void OnCarriedStatementClosed(std::uint32_t connection, std::uint64_t bindsLine,
                                const KeptText& binds);
  // Returns what the piece did to carried connection `connection`, or null.
  const CarriedConnection* Carried(std::uint32_t connection) const;
  // Renumbers the model of a piece in its input: the piece's lines were
  // numbered from 1, and its first line is line delta + 1 of the input.
  void ShiftLines(std::uint64_t delta);
  // Adds the model of the piece that follows, whose carried connections
  // continue those of `links` (by their id in `later`). Fills `ids` with
  // this model's id of each connection of `later`, and `statements` with
  // the statement each carried run turned out to be (kNoStatement: none).
  void MergePiece(const Model& later, const std::vector<CarriedLink>& links,
                  std::vector<std::uint32_t>& ids, std::vector<std::uint32_t>& statements);

  // Fingerprints through `cache` (null: the model's own), which the models
  // of a thread's pieces share one after the other (Clear it in between).
  void ShareCache(FingerprintCache* cache) { sharedCache_ = cache; }

  // The thresholds of the findings that the model must know as it reads
  // (the models of a file's pieces take those of the whole's).
  void SetFindingRules(const FindingRules& rules) { evidence_.SetRules(rules); }
  const FindingRules& Rules() const { return evidence_.Rules(); }
  // Statement texts in code page 932, whose characters the fingerprint
  // keeps whole (the models of a file's pieces take the whole's).
  void SetDoubleByteTexts(bool doubleByte) { fingerprinter_.SetDoubleByte(doubleByte); }
  bool DoubleByteTexts() const { return fingerprinter_.DoubleByte(); }

  // Every selected request, when complete, also goes to `sink` (null: none).
  void SetRequestSink(RequestSink* sink) { sink_ = sink; }

  // ---- What the reports read
  const InputCounters& Input() const { return input_; }
  std::uint64_t Requests() const { return requests_; }
  std::uint64_t Errors() const { return errors_; }
  std::uint64_t TotalMicros() const { return totalMicros_; }
  // A deque: a statement stays where it is, and many of them never need
  // one block of memory for all.
  const std::deque<StatementStats>& Statements() const { return statements_; }
  const std::vector<CommandStats>& Commands() const { return commands_; }
  std::vector<ErrorGroup> ErrorGroups() const;
  const std::vector<ConnectionStats>& Connections() const { return connections_; }
  std::vector<SlowRequest> Slowest() const { return slowest_.Sorted(); }
  const LatencyBuckets& Latencies() const { return latencies_; }
  const Selection& Filter() const { return selection_; }
  // The selected requests along the input, by byte offset.
  const Timeline& Course() const { return timeline_; }
  // What the findings are made of (report/findings_view.h).
  const FindingEvidence& Evidence() const { return evidence_; }
  std::size_t SlowestCount() const { return slowest_.Capacity(); }

  // A statement run not ended yet, and what its requests added up to so far.
  struct OpenRun {
    std::uint32_t statement = kNoStatement;
    RunFigures figures;
  };
  // Returns the open runs that the statements would count if they ended
  // now: a live view shows them, the report of an input counts them at
  // its end.
  std::vector<OpenRun> OpenRuns() const;

 private:
  struct OpenStatement {
    bool open = false;
    bool covered = false;  // a request of the selection acted on it
    std::uint32_t statement = kNoStatement;
    RunFigures figures;
    std::uint32_t file = 0;
    std::uint64_t line = 0;
  };
  // Errors group by their codes and their text.
  struct ErrorKey {
    std::int64_t code = 0;
    bool hasDbmsCode = false;
    std::int64_t dbmsCode = 0;  // 0 without one
    KeptText text;
    bool operator<(const ErrorKey& other) const {
      return std::tie(code, hasDbmsCode, dbmsCode, text) <
             std::tie(other.code, other.hasDbmsCode, other.dbmsCode, other.text);
    }
  };
  struct ErrorTally {
    std::uint64_t count = 0;
    std::uint32_t file = 0;  // where the first of them stands
    std::uint64_t line = 0;
    FailureEvidence failures;

    void Add(std::uint32_t atFile, std::uint64_t atLine) {
      if (count == 0 || atFile < file || (atFile == file && atLine < line)) {
        file = atFile;
        line = atLine;
      }
      ++count;
    }
    void Merge(const ErrorTally& later) {
      if (count == 0 || later.file < file || (later.file == file && later.line < line)) {
        file = later.file;
        line = later.line;
      }
      count += later.count;
    }
  };

  // `literals` receives the hash of the text's literal values.
  std::uint32_t StatementFor(std::string_view text, std::uint64_t& literals);
  // Returns the statement of a fingerprint, kept, with the hash of its whole.
  std::uint32_t StatementForFingerprint(const KeptText& fingerprint, std::uint64_t hash);
  // `micros` is the failing request's time, `statementKey` what it acted
  // on (FailureEvidence).
  void CountError(const ErrorFacts& error, std::uint64_t micros, std::uint64_t statementKey);
  CarriedConnection& CarriedOf(std::uint32_t connection);

  Selection selection_;
  bool coversEverything_;  // every connection and title: only a duration may leave one out
  InputCounters input_;
  std::uint64_t requests_ = 0;
  std::uint64_t errors_ = 0;
  std::uint64_t totalMicros_ = 0;

  std::deque<StatementStats> statements_;
  StatementIndex statementIndex_;
  FingerprintCache cache_;
  FingerprintCache* sharedCache_ = nullptr;
  Fingerprinter fingerprinter_;
  KeptText keptScratch_;

  std::vector<CommandStats> commands_;  // by title id
  std::map<ErrorKey, ErrorTally> errorGroups_;
  std::vector<ConnectionStats> connections_;
  std::vector<OpenStatement> openStatements_;  // by connection id
  TopRequests slowest_;
  LatencyBuckets latencies_;
  Timeline timeline_;
  std::vector<CarriedConnection> carried_;   // of a piece's model: by carried index
  std::vector<OpenStatement> carriedRuns_;   // what the piece added to each carried run that ended
  std::vector<std::uint32_t> carriedIndex_;  // by connection id: into carried_, or kNoConnection
  FindingEvidence evidence_;
  RequestSink* sink_ = nullptr;
};

}  // namespace qxtrace
