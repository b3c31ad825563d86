#pragma once
// Checks that a trace file written by several connections at once holds
// each connection's pieces (one piece per system write) whole, exactly once
// and in that connection's order, with nothing else between them: the file
// must be an interleaving of the connections' piece sequences.
//
// And that every piece stands on its own connection's lines: a piece that
// goes on the line written last (a timing suffix, a label) follows a piece
// of its own connection there, or, when another connection's piece came
// between, stands on the line it reopens. A piece may therefore be found
// with its reopening before it, and only where another connection's piece
// came right before.
//
// Pieces that several connections write alike (a label, "\r\n Error 100 ",
// a banner line) cannot say whose they are. Where more than one connection's
// next piece fits, the check tries first the connection that needs it
// soonest (whose next piece of its own, written by no other connection,
// comes first in the file), and goes back to try the others when that
// choice leads nowhere.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// One connection's pieces, in the order it wrote them.
class PieceSequence {
 public:
  void Add(const char* bytes, size_t size);
  // Gives the last piece the line start it has in the file when another
  // connection's piece comes right before it.
  void SetReopening(const std::string& reopening);
  size_t Count() const { return ends_.size(); }
  size_t Bytes() const { return bytes_.size(); }
  // Piece `index`: its first byte and its size.
  const char* Data(size_t index) const;
  size_t Size(size_t index) const;
  const std::string& Reopening(size_t index) const { return reopenings_[index]; }

  // The pieces as a length-prefixed stream (with their reopenings), for a
  // child process to hand its pieces to its parent, and back.
  std::string Serialised() const;
  static bool Parse(const std::string& stream, PieceSequence* sequence);

 private:
  std::string bytes_;
  std::vector<uint32_t> ends_;
  std::vector<std::string> reopenings_;
};

struct InterleavingResult {
  bool whole = false;  // the file is exactly an interleaving of the sequences,
                       // every piece on its own connection's lines
  size_t piecesExpected = 0;
  size_t piecesFound = 0;     // matched before the check stopped
  size_t piecesReopened = 0;  // found on a line they reopened
  std::string problem;        // where and why it stopped
};

// With `oneProcess` false (connections of several processes, which know
// nothing of each other's writes) the pieces are only checked whole, once
// and in order: a piece may go on any line, and none is reopened.
InterleavingResult CheckInterleaving(const std::string& file,
                                     const std::vector<PieceSequence>& sequences, bool oneProcess);
