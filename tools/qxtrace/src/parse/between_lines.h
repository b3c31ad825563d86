// What the parser keeps from one line to the next besides its connections:
// what an unprefixed line may continue, whose statement text still grows,
// an empty line that may start an error, an error whose text may still
// grow, the banner's lines held. One record, so that the reader of a file
// in pieces takes it and hands it on whole (parse/piece_handoff.h): a
// field added here goes with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "input/line_reader.h"
#include "parse/connection_parse.h"

namespace qxtrace {

// What an unprefixed line may continue.
enum class Continues : std::uint8_t {
  kNothing,
  kStatementText,
  kErrorText,  // of the error line before: a driver's text of several lines
  kOtherText,
  kProcedureParameters
};

// An error line outside a request, whose text the next lines may continue:
// it counts once they have.
struct HeldError {
  ConnectionParse* connection = nullptr;  // none: no error is held
  std::int64_t code = 0;
  bool hasDbmsCode = false;
  std::int64_t dbmsCode = 0;
  CollapsedText text;
  std::uint64_t number = 0;
};

// A line kept for later, its text copied.
struct HeldLine {
  std::string text;
  std::uint64_t number = 0;
  std::uint64_t offset = 0;
  bool crlf = false;
  void Hold(const Line& line) {
    text.assign(line.text);
    number = line.number;
    offset = line.offset;
    crlf = line.crlf;
  }
};

struct BetweenLines {
  Continues continues = Continues::kNothing;
  ConnectionParse* continuesConnection = nullptr;
  bool lastCrlf = false;                      // the line before ended in CR LF
  ConnectionParse* textConnection = nullptr;  // whose statement text is still growing

  // An empty prefixed line: the start of an error, if " Error " follows.
  ConnectionParse* pendingEmpty = nullptr;
  std::uint64_t pendingEmptyNumber = 0;
  std::uint64_t pendingEmptyOffset = 0;

  HeldError heldError;

  // The banner's lines are held until all three are seen.
  int bannerLines = 0;
  HeldLine held[2];

  // Adds `delta` to every line number it holds (see ShiftLines).
  void ShiftLines(std::uint64_t delta) {
    ShiftLine(pendingEmptyNumber, delta);
    ShiftLine(heldError.number, delta);
    for (HeldLine& line : held) ShiftLine(line.number, delta);
  }

  // Points at the connections of the same addresses in `connections`: the
  // record of one parser taken over by another.
  void PointInto(ConnectionParses& connections) {
    for (ConnectionParse** c :
         {&continuesConnection, &textConnection, &pendingEmpty, &heldError.connection}) {
      if (*c != nullptr) *c = &connections.at((*c)->address);
    }
  }
};

}  // namespace qxtrace
