// Turns the lines of one input into the model's events: connections that
// start, requests with their timing, errors and counts, statement runs.
// The rules it follows:
// - A titled line opens a request of its connection; the timing that ends
//   a line goes to the open, not yet timed request of that line's
//   connection, never to another; one that cannot (the request has one,
//   the line has no connection) counts as unattributed.
// - A line of a connection that only says again the title of its open,
//   untimed request and ends in a timing or " LENGTH=" is the rest of that
//   request (the module reopens a request's line this way when another
//   connection wrote in between), not a new one.
// - A statement run opens at each request that carries text and lasts until
//   the next one of its connection, or the connection's end; the requests
//   that act on a statement add to it.
// - A connection starts at the first line of an address, at a connect
//   request on a request block that served a request, and at the line
//   after its shutdown request. A banner starts none: other connections
//   may write between a banner and the connect line it announces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "input/line_reader.h"
#include "model/model.h"
#include "parse/between_lines.h"
#include "parse/connection_parse.h"
#include "parse/piece_book.h"
#include "parse/piece_heads.h"

namespace qxtrace {

class TraceParser {
 public:
  TraceParser(Model& model, std::uint32_t file);
  // A parser for a piece of an input that starts at `start`, after lines it
  // does not see (parse/piece_handoff.h). Each connection's first lines in
  // the piece, its head, are read as a guess whose events go nowhere; their
  // ranges, and the guess at each head's end, are kept in Heads().
  TraceParser(Model& model, std::uint32_t file, const PieceStart& start);
  // Reads one line.
  void Feed(const Line& line);
  // Ends the input: every open request, statement and connection closes.
  void Finish();
  // Ends a piece before the line at `offset`, numbered `line`: nothing
  // closes, the state stays for the handoff.
  void EndPiece(std::uint64_t offset, std::uint64_t line);
  // Returns what a piece's parser keeps for the handoff (nothing for the
  // parser of a whole input).
  const PieceHeads& Heads() const;

  // ---- What the handoff of a piece (parse/piece_handoff.h) reads and sets
  // Returns what the parser keeps between lines.
  const BetweenLines& Between() const { return between_; }
  // Takes `between` as what it keeps between lines; the connection of the
  // latest line is looked up again.
  void SetBetween(const BetweenLines& between);
  // Returns the connections by address.
  ConnectionParses& Connections() { return connections_; }
  const ConnectionParses& Connections() const { return connections_; }
  // Does, as line `nextLine`, what the first line of a group does for the
  // lines before it: the banner held, the empty line and the text pending.
  void FinishGroup(std::uint64_t nextLine);
  // The next line is read without what the latest line's prefix, title and
  // connection let it skip: it does not follow that line in the input.
  void ForgetLatestLine();
  // Lines read from here on were counted by another parser.
  void StopCountingLines() { countLines_ = false; }
  // Renumbers a piece's parser in its input: it numbered the piece's lines
  // from 1, and the piece's first line is line delta + 1 of the input.
  void ShiftLines(std::uint64_t delta);

 private:
  static constexpr int kMaxPieces = 64;

  void FeedOrdinary(const Line& line);
  void FeedUnprefixed(const Line& line);
  bool FeedCommonLine(const Line& line, std::string_view body);
  void FeedPrefixed(const Line& line, std::uint64_t address, std::string_view body);
  void FeedBody(ConnectionParse& c, std::string_view body, const SuffixPiece* pieces, int count,
                std::uint64_t number);
  void FeedEmptyBody(ConnectionParse& c, bool hasPieces, std::uint64_t number);
  void FeedError(ConnectionParse& c, const ErrorLine& error, std::uint64_t number);
  bool FeedDetail(ConnectionParse& c, std::string_view body, std::uint64_t number);
  void ReplayHeldBanner();
  void FlushPendingEmpty();
  void CountHeldError();

  ConnectionParse& ConnectionAt(std::uint64_t address, std::uint64_t number);
  void StartConnection(ConnectionParse& c, std::uint64_t number);
  void EndConnection(ConnectionParse& c);
  void OpenTitled(ConnectionParse& c, TitleId title, std::string_view arguments, bool piecesOnLine,
                  std::uint64_t number);
  void OpenRequestOf(ConnectionParse& c, TitleId title, std::uint64_t number);
  void CloseRequest(ConnectionParse& c);
  void StartText(ConnectionParse& c, std::string_view text);
  void FinishText();
  void CloseStatement(ConnectionParse& c);
  void AddBind(ConnectionParse& c, const BindLine& bind);
  void ApplyPieces(ConnectionParse* c, const SuffixPiece* pieces, int count, bool reopened,
                   std::uint64_t number);
  bool IsReopenedLine(const ConnectionParse& c, std::string_view body) const;
  bool IsReopenedLengthLine(const ConnectionParse& c, std::string_view body) const;
  bool MatchRepeatedTitle(std::string_view body, TitleId& title, std::string_view& arguments) const;
  void RememberTitle(std::string_view body, TitleId title, std::string_view arguments);
  bool IsRequestLine(std::string_view body) const;

  // Where the events of connection `c` go: nowhere while it is guessed.
  Model* SinkOf(const ConnectionParse& c) { return c.inPiece.guessing ? nullptr : &model_; }
  // Where the events of the line's group go that have no connection.
  Model* GroupSink() {
    return piece_ != nullptr && piece_->groupOwner != nullptr ? SinkOf(*piece_->groupOwner)
                                                              : &model_;
  }
  // A group of `c` starts at the line being read (a piece's parser only).
  void StartGroup(ConnectionParse& c) { piece_->StartGroup(c, lineOffset_, closedLine_, model_); }

  Model& model_;
  std::uint32_t file_;
  ConnectionParses connections_;
  BetweenLines between_;

  // What the latest lines' shapes let the next line skip.
  ConnectionParse* lastConnection_ = nullptr;  // of the latest prefixed line
  std::uint64_t lastAddress_ = 0;
  char prefix_[24] = {};  // the latest "(hex): ", at most 16 digits
  std::size_t prefixLength_ = 0;
  std::uint64_t prefixAddress_ = 0;
  char titleText_[48] = {};  // the latest title line's title and colon
  std::size_t titleLength_ = 0;
  TitleId titleId_ = kNoTitle;

  std::uint64_t lineOffset_ = 0;   // of the line being read
  std::uint64_t lineDropped_ = 0;  // the bytes of the line being read that the reader dropped
  SuffixPiece pieces_[kMaxPieces];
  std::string bindScratch_;

  // The request being closed, and its error, or an error outside a request.
  RequestFacts closing_;
  ErrorFacts closingError_;
  KeptText closingErrorText_;

  // Where the trace completes what it completes now (RequestFacts).
  std::uint64_t closedLine_ = 0;
  std::uint8_t closedStep_ = 0;
  std::uint64_t closedOrder_ = 0;
  bool countLines_ = true;  // false while lines counted elsewhere are read again

  // Of a piece's parser only.
  std::unique_ptr<PieceBook> piece_;
};

}  // namespace qxtrace
