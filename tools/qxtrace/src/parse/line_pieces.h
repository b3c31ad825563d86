// The shapes of the trace's lines: the pieces that end a line (command-name
// labels, timing suffixes, " LENGTH="), the error line, the count lines and
// the detail lines. Pure functions of the bytes; the prefix and the timing
// suffix are the vocabulary's (format/prefix.h, format/timing.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/timing.h"

namespace qxtrace {

struct SuffixPiece {
  enum Kind : std::uint8_t { kTiming, kLabel, kLength };
  Kind kind = kTiming;
  Timing timing;
  std::string_view label;  // the command name between the parentheses
};

// Takes the label, timing and " LENGTH=" pieces off the end of `body` and
// stores them, at most `capacity`, in the order they were written. Returns
// how many were taken. An empty label "()" is taken only with another piece
// before it on the line, and " LENGTH=" only right after a timing or a
// label, so that statement texts ending in "()" or "LENGTH=5" stay whole.
int TakeSuffixPieces(std::string_view& body, SuffixPiece* pieces, int capacity);

// Returns false when TakeSuffixPieces would surely take nothing from
// `body`: it ends neither in ")" nor in a " LENGTH=" piece.
bool MayEndInPiece(std::string_view body);

// Returns true if any piece is a timing or a " LENGTH=" piece.
bool HasTimingOrLength(const SuffixPiece* pieces, int count);

struct ErrorLine {
  std::int64_t code = 0;
  bool hasDbmsCode = false;
  std::int64_t dbmsCode = 0;
  std::string_view text;
};

// Parses " Error N [(rc D)][ : text]". Returns false for another line.
bool ParseErrorLine(std::string_view line, ErrorLine& error);

// Parses "^ N Rows Affected " (rows true) and "^ N Columns " (rows false).
bool ParseCountLine(std::string_view body, bool& rows, std::int64_t& count);

struct BindLine {
  std::string_view type;
  std::string_view identifier;
  bool isNull = false;
  bool hasValue = false;
  std::string_view value;
};

// Parses "TYPE Length=N ID=identifier [*value*|(NULL)]".
bool ParseBindLine(std::string_view body, BindLine& bind);

// Detail lines that carry nothing the report counts: column descriptions,
// the select buffer's lines, the unique key answer, the outer join syntax.
bool IsPlainDetailLine(std::string_view body);

// "USERID=", "DATABASE=", ... lines under a connect title.
bool IsConnectParameterLine(std::string_view body);

// " TYPE ..." and " ARRAY TYPE ..." lines of a remote procedure call.
bool IsProcedureParameterLine(std::string_view line);

// The banner's first and third line, and its second.
bool IsBannerRule(std::string_view line);
bool IsBannerText(std::string_view line);

// "DBMS <name> is not supported in your current installation."
bool IsUnsupportedDbmsLine(std::string_view line);

// A clock line of the trace (CLOCK 1): "/* 2027-01-04 14:22:02.123 +01:00 */",
// the local time and its offset from UTC.
bool IsClockLine(std::string_view line);

}  // namespace qxtrace
