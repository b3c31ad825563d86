// What the parser knows of one connection between its lines: the request
// that is open, what its next line may be, and the statement run its
// requests act on. Kept explicit, one record a connection, so that the
// reader of a file in pieces hands it from one piece to the next
// (parse/piece_handoff.h).
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_map>

#include "format/titles.h"
#include "model/facts.h"
#include "model/kept_text.h"
#include "parse/collapsed_text.h"
#include "parse/line_pieces.h"

namespace qxtrace {

// What the connection's next prefixed line may be, besides a new request.
enum class Awaiting : std::uint8_t {
  kNothing,
  kText,            // the statement or procedure text of the open request
  kMaybeText,       // PREPARE or EXECUTE: a text line, unless a request follows
  kConnectDetails,  // USERID=, DATABASE=, ... lines
};

struct OpenRequest {
  bool open = false;
  TitleId title = kNoTitle;
  std::uint64_t line = 0;
  std::uint64_t offset = 0;   // of its title line in the input
  std::uint32_t ordinal = 0;  // of the requests opened on that line, the how-manieth (from 0)
  bool timed = false;
  std::uint64_t micros = 0;
  bool labelled = false;     // its command-name label was seen
  bool inStatement = false;  // acts on the connection's open statement
  bool errorLine = false;    // an error line followed, return code 100 included
  bool failed = false;       // an error line other than return code 100
  std::int64_t affected = 0;
  ErrorLine error;                // its codes (its text is the line's, gone by now)
  CollapsedText errorText;        // with the lines that continue it
  std::uint64_t errorNumber = 0;  // the error line's line number
  std::string arguments;          // the title line's text after the title, to know it again

  // What decides how the connection's next lines are read, and what the
  // request reports when it closes (the handoff compares them): while it
  // is open, and its error while it failed.
  auto Facts() const {
    return std::tie(title, line, ordinal, timed, micros, labelled, errorLine, failed, affected,
                    arguments);
  }
  auto Failure() const {
    return std::tie(error.code, error.hasDbmsCode, error.dbmsCode, errorText.kept, errorText.block,
                    errorText.length, errorText.hash, errorNumber);
  }
};

// A connection read in a piece of a file (parse/piece_handoff.h). Its lines
// before the piece are unknown there: until its head ends, what is made of
// its lines is a guess, and their events go nowhere. After the head, the
// statement run and the request open at its end belong to the lines
// before; what the piece adds to them is kept apart.
struct ConnectionInPiece {
  bool guessing = false;
  std::uint32_t headLines = 0;  // its prefixed lines in the piece so far
  bool headReady = false;       // a title line after its first: the head ends at its next line
  bool runCarried = false;
  bool requestCarried = false;         // whether it acts on the run is not known here
  std::uint64_t carriedBindsLine = 0;  // the request whose values carriedBinds holds
  KeptText carriedBinds;
};

struct ConnectionParse {
  std::uint64_t address = 0;
  std::uint32_t connection = 0;  // the model's id of the current connection
  bool fresh = true;             // no request yet since it started
  bool ending = false;           // its shutdown request is open
  bool untitledLast = false;     // a label showed an untitled request after `request`
  Awaiting awaiting = Awaiting::kNothing;
  OpenRequest request;
  // Several requests may open on one line (labels of requests that wrote
  // nothing else): the line of the latest, and how many opened on it.
  std::uint64_t openedLine = 0;
  std::uint32_t openedOnLine = 0;

  bool statementOpen = false;
  bool textOpen = false;  // text lines may still follow
  // The run's text: whole (up to a bound) while it grows, for its
  // fingerprint; its kept start after that, for the example.
  std::string text;
  std::uint64_t textBytes = 0;  // its length in the trace
  std::uint64_t statementLine = 0;
  KeptText binds;
  std::uint64_t bindsLine = 0;  // the request whose bind values `binds` holds

  ConnectionInPiece inPiece;

  // Everything of the connection, besides its open request, that decides
  // how its next lines are read (the handoff compares it); the run (its
  // text and values) and the connection's id are joined apart.
  auto LineControl() const { return std::tie(fresh, ending, untitledLast, awaiting, textOpen); }
};

// A parser's connections, by address.
using ConnectionParses = std::unordered_map<std::uint64_t, ConnectionParse>;

// Adds `delta` to every line number `c` holds: a piece's parser numbers its
// lines from 1, and they are numbered in the file at the handoff. A field
// added here with a line number is shifted here too.
inline void ShiftLines(ConnectionParse& c, std::uint64_t delta) {
  ShiftLine(c.request.line, delta);
  ShiftLine(c.request.errorNumber, delta);
  ShiftLine(c.openedLine, delta);
  ShiftLine(c.statementLine, delta);
  ShiftLine(c.bindsLine, delta);
  ShiftLine(c.inPiece.carriedBindsLine, delta);
}

}  // namespace qxtrace
