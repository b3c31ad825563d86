#pragma once
// Checks that a trace file written by several connections at once holds
// each connection's pieces (one piece per system write) whole, exactly once
// and in that connection's order, with nothing else between them: the file
// must be an interleaving of the connections' piece sequences.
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
  size_t Count() const { return ends_.size(); }
  size_t Bytes() const { return bytes_.size(); }
  // Piece `index`: its first byte and its size.
  const char* Data(size_t index) const;
  size_t Size(size_t index) const;

  // The pieces as a length-prefixed stream, for a child process to hand its
  // pieces to its parent, and back.
  std::string Serialised() const;
  static bool Parse(const std::string& stream, PieceSequence* sequence);

 private:
  std::string bytes_;
  std::vector<uint32_t> ends_;
};

struct InterleavingResult {
  bool whole = false;          // the file is exactly an interleaving of the sequences
  size_t piecesExpected = 0;
  size_t piecesFound = 0;      // matched before the check stopped
  std::string problem;         // where and why it stopped
};

InterleavingResult CheckInterleaving(const std::string& file, const std::vector<PieceSequence>& sequences);
