// Reading a file in pieces on several threads, with the result of reading
// it whole. A piece's parser does not know what the lines before it left
// open (requests, statement runs and texts, connections), so it reads each
// connection's first lines in the piece, its head, as a guess whose events
// go nowhere, and keeps their line ranges. The parser of the pieces before
// (`merged`) reads those ranges again knowing the state, then checks the
// guess the piece made at each head's end: when every guess holds, the
// piece's parser read the rest of the piece as the whole file's would have,
// and its model merges in; the statement run and the request that were
// open on a connection at its head's end (kept apart by the piece's model)
// are joined to the earlier ones. When a guess fails, `merged` reads the
// rest of the piece itself.
//
// Connections are independent of each other between their lines: a
// connection's lines and the lines that continue them (its groups) decide
// its state alone, so ranges can be read without the lines between them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model.h"
#include "parse/trace_parser.h"

namespace qxtrace {

class PieceHandoff {
 public:
  // `merged` has read the input up to the piece's start, into `model`.
  PieceHandoff(TraceParser& merged, Model& model) : merged_(merged), model_(model) {}

  // Reading a head range again: BeginRange, each line with Replay, EndRange.
  // The lines are counted by the piece's parser, not here.
  void BeginRange(const HeadRange& range);
  void Replay(const Line& line) { merged_.Feed(line); }
  void EndRange(const HeadRange& range);

  // Returns true when each of the piece's guesses at its heads' ends is
  // what `merged` knows now, after reading the head ranges again.
  bool GuessesHold(const TraceParser& piece) const;

  // Merges the model of the piece, whose guesses hold, into `merged`'s,
  // and takes over the piece parser's state at its end. Fills `ids` with
  // the merged model's id of each connection of the piece's model, and
  // `statements` with the statement each carried run turned out to be.
  void MergePiece(TraceParser& piece, const Model& pieceModel, std::vector<std::uint32_t>& ids,
                  std::vector<std::uint32_t>& statements);

  // When the guesses fail, the merged parser reads the rest of the piece:
  // BeginRest, the lines outside the head ranges with Replay (each head
  // range, read already, passed over with SkipRange), then EndRest.
  void BeginRest();
  void SkipRange(const HeadRange& range);
  void EndRest(const TraceParser& piece);

 private:
  // Adds the bind values a piece saw for a carried run to those seen
  // before, as one reader would have: the values of the run's first bind
  // request.
  static void JoinBinds(KeptText& binds, std::uint64_t& bindsLine, std::uint64_t carriedLine,
                        const KeptText& carried);

  TraceParser& merged_;
  Model& model_;
  BetweenLines afterHeads_;  // the state the last head range left, while the rest is read
};

}  // namespace qxtrace
