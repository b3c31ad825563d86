// What the parser of a piece of a file keeps for the reader of the lines
// before it (parse/piece_handoff.h): the line ranges of the connections'
// heads, which only that reader can read right, and the guess made at the
// end of each head, which that reader checks.
#pragma once

#include <cstdint>
#include <vector>

#include "parse/connection_parse.h"

namespace qxtrace {

// Where a piece starts in its input.
struct PieceStart {
  std::uint64_t offset = 0;  // of its first byte
  std::uint64_t line = 1;    // the number of its first line, in the piece
};

// Lines [offset, endOffset) of the input, numbered from `line`: whole
// groups (a prefixed line and the lines that continue it) of connections
// whose head they are.
struct HeadRange {
  std::uint64_t offset = 0;
  std::uint64_t line = 0;
  std::uint64_t endOffset = 0;
  std::uint64_t endLine = 0;  // the number of the first line after it
  bool atPieceStart = false;  // starts the piece: the lines before it decide it all
  bool endsGroup = false;     // a group of the piece starts at its end
};

// A connection's state when its head ended, as this parser guessed it.
struct HeadEnd {
  std::uint64_t address = 0;
  ConnectionParse guess;  // without the statement run (texts left empty)
};

struct PieceHeads {
  std::vector<HeadRange> ranges;
  std::vector<HeadEnd> ends;
  // More head ranges than a piece keeps: the piece is read again whole.
  bool overflow = false;
  // Its last line is in the last range: the lines before know the state
  // at its end.
  bool endsInHead = false;

  // Adds `delta` to every line number they hold (see ShiftLines).
  void ShiftLines(std::uint64_t delta) {
    for (HeadRange& range : ranges) {
      ShiftLine(range.line, delta);
      ShiftLine(range.endLine, delta);
    }
    for (HeadEnd& end : ends) qxtrace::ShiftLines(end.guess, delta);
  }
};

}  // namespace qxtrace
