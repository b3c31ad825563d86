/*
 * Recognizes the forms of trace lines by their fixed wording alone: what hangs on a line's end
 * (timing, label, length), error, count and bind lines, and plain detail or banner lines. The text
 * moves through string views that each step shortens, so results that hold text point into the
 * caller's line and last no longer than its bytes. Nothing is kept here between calls.
 * ParseErrorLine and ParseBindLine build their record aside and hand it over only once the line
 * has matched.
 */
#include "parse/line_pieces.h"

#include <cstring>

namespace qxtrace {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && std::memcmp(text.data(), head.data(), head.size()) == 0;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         std::memcmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

// Parses an optionally signed decimal number that fills `text`. Numbers of
// more than 18 digits are refused rather than overflowing.
bool ParseSigned(std::string_view text, std::int64_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  // Refuses an empty text, a lone "-" and 19 digits or more, leading zeros counted. The largest
  // value let through, 999999999999999999, is well below the 64-bit limit, so neither the sum nor
  // its negation can overflow.
  if (i == text.size() || text.size() - i > 18) return false;
  std::int64_t result = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    result = result * 10 + (text[i] - '0');
  }
  value = negative ? -result : result;
  return true;
}

// Parses the number at the start of `text` and moves past it.
bool TakeSigned(std::string_view& text, std::int64_t& value) {
  std::size_t end = 0;
  if (end < text.size() && text[end] == '-') ++end;
  while (end < text.size() && IsDigit(text[end])) ++end;
  // Without a number the prefix is empty or "-", which ParseSigned refuses, and `text` then stays
  // where it was. From "-5) x" this takes -5 and leaves ") x".
  if (!ParseSigned(text.substr(0, end), value)) return false;
  text.remove_prefix(end);
  return true;
}

constexpr std::string_view kLength = " LENGTH=";

bool IsLabelCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == ' ';
}

// "(DBI_NAME)" or "()" at the end of `body`: returns its length, or 0.
std::size_t LabelAtEnd(std::string_view body, SuffixPiece& piece) {
  if (body.empty() || body.back() != ')') return 0;
  // Walks back from the ")" until `open` is the first character of the name. The 64 steps bound
  // the work on a long line: after a longer name the character before `open` is no "(", so it is
  // no label.
  std::size_t open = body.size() - 1;
  std::size_t steps = 0;
  while (open > 0 && IsLabelCharacter(body[open - 1]) && steps < 64) {
    --open;
    ++steps;
  }
  if (open == 0 || body[open - 1] != '(') return 0;
  const std::string_view name = body.substr(open, body.size() - 1 - open);
  // Keeps the brackets of a statement out of the labels: "COUNT(ID)" has the right characters, but
  // "ID" does not begin with "DBI_".
  if (!name.empty() && !StartsWith(name, "DBI_")) return 0;
  piece = SuffixPiece();
  piece.kind = SuffixPiece::kLabel;
  piece.label = name;
  return name.size() + 2;
}

// " LENGTH=N" at the end of `body`: returns its length, or 0.
std::size_t LengthAtEnd(std::string_view body, SuffixPiece& piece) {
  std::size_t start = body.size();
  while (start > 0 && IsDigit(body[start - 1]) && body.size() - start < 12) --start;
  if (start == body.size()) return 0;
  if (start > 0 && body[start - 1] == '-') --start;
  // Most numbers that end a line follow something else than "=".
  if (start < kLength.size() || body[start - 1] != '=' ||
      std::memcmp(body.data() + start - kLength.size(), kLength.data(), kLength.size()) != 0)
    return 0;
  piece = SuffixPiece();
  piece.kind = SuffixPiece::kLength;
  // For "abc LENGTH=42" the digits start at 11, and 13 - (11 - 8) gives 10, the size of "
  // LENGTH=42". The number itself is not kept in the piece.
  return body.size() - (start - kLength.size());
}

}  // namespace

// Peels pieces off the end of `body`, rightmost first, then turns them round so that the caller
// gets them in line order, and leaves in `body` the text before them. Entries of `pieces` from the
// returned count on may have been written to and mean nothing.
int TakeSuffixPieces(std::string_view& body, SuffixPiece* pieces, int capacity) {
  // Every piece ends with ")" or a digit; most lines end otherwise.
  if (body.empty() || (body.back() != ')' && !IsDigit(body.back()))) return 0;
  int count = 0;
  std::string_view rest = body;
  // Each piece is read into its place: no copy of a record just written.
  while (count < capacity && !rest.empty() && (rest.back() == ')' || IsDigit(rest.back()))) {
    SuffixPiece& piece = pieces[count];
    std::size_t length = TimingAtEnd(rest, piece.timing);
    if (length != 0) {
      piece.kind = SuffixPiece::kTiming;
      // The slot is the caller's and may still hold a label from an earlier use.
      piece.label = std::string_view();
    } else {
      length = LabelAtEnd(rest, piece);
    }
    if (length == 0) {
      // " LENGTH=" stands after the timing suffix or the label.
      SuffixPiece before;
      length = LengthAtEnd(rest, piece);
      if (length == 0) break;
      const std::string_view left = rest.substr(0, rest.size() - length);
      // "WHERE LENGTH=5" may be a statement's own text, so a length counts only with a timing or a
      // label right before it. `before` is scratch: that piece is read into its own slot on the
      // next turn.
      if (TimingAtEnd(left, before.timing) == 0 && LabelAtEnd(left, before) == 0) break;
    }
    ++count;
    rest.remove_suffix(length);
  }
  // The leftmost pieces may only be empty labels when something stands
  // before them: otherwise they belong to the text ("SELECT NOW()").
  while (count > 0 && pieces[count - 1].kind == SuffixPiece::kLabel &&
         pieces[count - 1].label.empty()) {
    // Gives the two bytes "()" back: `rest` is a prefix of `body`, so they still stand right
    // behind it. This must come before the swap below, while the last entry is the leftmost piece.
    // "SELECT NOW()" ends with count 0 and its text whole.
    rest = std::string_view(rest.data(), rest.size() + 2);
    --count;
  }
  body = rest;
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    const SuffixPiece swap = pieces[i];
    pieces[i] = pieces[j];
    pieces[j] = swap;
  }
  return count;
}

// Takes nothing off, and may say yes where TakeSuffixPieces finds nothing: "SELECT NOW()" passes
// on its bracket alone. A digit at the end needs the whole " LENGTH=N", so "ID = 5" does not pass.
bool MayEndInPiece(std::string_view body) {
  if (body.empty()) return false;
  if (body.back() == ')') return true;
  SuffixPiece piece;
  return IsDigit(body.back()) && LengthAtEnd(body, piece) != 0;
}

bool HasTimingOrLength(const SuffixPiece* pieces, int count) {
  for (int i = 0; i < count; ++i) {
    if (pieces[i].kind != SuffixPiece::kLabel) return true;
  }
  return false;
}

// From " Error -3 (rc 1205) : Deadlock" come the code -3, the DBMS code 1205 and the text
// "Deadlock".
bool ParseErrorLine(std::string_view line, ErrorLine& error) {
  constexpr std::string_view kError = " Error ";
  if (!StartsWith(line, kError)) return false;
  std::string_view rest = line.substr(kError.size());
  ErrorLine parsed;
  if (!TakeSigned(rest, parsed.code)) return false;
  if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  if (StartsWith(rest, "(rc ")) {
    // Reads on a copy, so that a bracket without a number, as in "(rc none)", stays whole in the
    // error's text.
    std::string_view inner = rest.substr(4);
    std::int64_t dbms = 0;
    if (TakeSigned(inner, dbms) && !inner.empty() && inner[0] == ')') {
      parsed.hasDbmsCode = true;
      parsed.dbmsCode = dbms;
      rest = inner.substr(1);
    }
  }
  if (StartsWith(rest, " : ")) rest.remove_prefix(3);
  parsed.text = rest;
  error = parsed;
  return true;
}

bool ParseCountLine(std::string_view body, bool& rows, std::int64_t& count) {
  if (!StartsWith(body, "^ ")) return false;
  std::string_view rest = body.substr(2);
  // `count` is set before the wording after it is checked, so the outputs count only when the
  // result is true.
  if (!TakeSigned(rest, count)) return false;
  if (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  if (rest == " Rows Affected")
    rows = true;
  else if (rest == " Columns")
    rows = false;
  else
    return false;
  return true;
}

namespace {

// The host type names a bind or select buffer line opens with.
bool IsTypeName(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "CHAR", "VCHAR",   "FLOAT",      "DECIMAL", "LONG", "INT",   "DATE", "TIME",  "DATETIME",
      "????", "TINYINT", "LONGSTRING", "BLOB",    "BIT",  "MONEY", "UINT", "ULONG", "FLOAT4"};
  for (std::string_view known : kNames) {
    if (known == name) return true;
  }
  return false;
}

// "TYPE Length=N" at the start of `body`; leaves what follows in `rest`.
bool TakeTypeAndLength(std::string_view body, std::string_view& type, std::string_view& rest) {
  // "CHAR Length=10 ID=1" gives the type "CHAR" and leaves " ID=1". The length must be a number
  // but is dropped. `rest` may change even when the result is false.
  const std::size_t blank = body.find(' ');
  if (blank == std::string_view::npos || !IsTypeName(body.substr(0, blank))) return false;
  rest = body.substr(blank + 1);
  if (!StartsWith(rest, "Length=")) return false;
  rest.remove_prefix(7);
  std::int64_t length = 0;
  if (!TakeSigned(rest, length)) return false;
  type = body.substr(0, blank);
  return true;
}

}  // namespace

bool ParseBindLine(std::string_view body, BindLine& bind) {
  std::string_view rest;
  BindLine parsed;
  if (!TakeTypeAndLength(body, parsed.type, rest) || !StartsWith(rest, " ID=")) return false;
  rest.remove_prefix(4);
  if (EndsWith(rest, " (NULL)")) {
    parsed.isNull = true;
    parsed.identifier = rest.substr(0, rest.size() - 7);
  } else {
    const std::size_t star = rest.find(" *");
    // The first " *" opens the value and the line's last "*" closes it, so a value may hold " *"
    // itself: "1 *a *b*" gives "a *b". The size test keeps one star from serving as both, which
    // would make the length below wrap round.
    if (star != std::string_view::npos && rest.size() >= star + 3 && rest.back() == '*') {
      parsed.hasValue = true;
      parsed.identifier = rest.substr(0, star);
      parsed.value = rest.substr(star + 2, rest.size() - star - 3);
    } else {
      if (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
      parsed.identifier = rest;
    }
  }
  bind = parsed;
  return true;
}

bool IsPlainDetailLine(std::string_view body) {
  if (StartsWith(body, "name=") || StartsWith(body, ",objid=") || StartsWith(body, ",dsntype=") ||
      StartsWith(body, ",len=")) {
    return body.find(",len=") != std::string_view::npos;
  }
  if (body == "YES, unique key found" || body == "NO, unique key not found") return true;
  if (StartsWith(body, " SYNTAX=")) return true;
  std::string_view type;
  std::string_view rest;
  // Only a line that ends after its length is plain; one that goes on with " ID=" is for
  // ParseBindLine, so the two never claim the same line.
  if (TakeTypeAndLength(body, type, rest)) return rest.empty();
  if (EndsWith(body, " Bind Columns")) {
    std::int64_t count = 0;
    return ParseSigned(body.substr(0, body.size() - 13), count);
  }
  return false;
}

bool IsConnectParameterLine(std::string_view body) {
  static constexpr std::string_view kKeys[] = {
      "USERID=", "DATABASE=", "LOGID=", "LOCK=", "DBPARM=", "SERVER=", "DATA="};
  // The "=" is part of each key, so "DATA=" does not match a "DATABASE=" line.
  for (std::string_view key : kKeys) {
    if (StartsWith(body, key)) return true;
  }
  return false;
}

bool IsProcedureParameterLine(std::string_view line) {
  return StartsWith(line, " TYPE ") || StartsWith(line, " ARRAY TYPE ");
}

bool IsBannerRule(std::string_view line) {
  if (line.size() != 55 || !StartsWith(line, "/*") || !EndsWith(line, "*/")) return false;
  // The 55 characters are two for each comment mark and 51 dashes between, at 2 to 52.
  for (std::size_t i = 2; i < 53; ++i) {
    if (line[i] != '-') return false;
  }
  return true;
}

bool IsBannerText(std::string_view line) {
  // One character other than a dash inside the frame makes it text, so no line is both rule and
  // text.
  return line.size() == 55 && StartsWith(line, "/*") && EndsWith(line, "*/") && !IsBannerRule(line);
}

bool IsUnsupportedDbmsLine(std::string_view line) {
  return StartsWith(line, "DBMS ") &&
         EndsWith(line, " is not supported in your current installation.");
}

bool IsClockLine(std::string_view line) {
  // 9 stands for a digit, s for the offset's sign; everything else as it is.
  constexpr std::string_view kForm = "/* 9999-99-99 99:99:99.999 s99:99 */";
  // Equal sizes let one index serve both strings. Only the form is checked, not the ranges: a
  // month 13 passes.
  if (line.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const char c = line[i];
    if (kForm[i] == '9') {
      if (c < '0' || c > '9') return false;
    } else if (kForm[i] == 's') {
      if (c != '+' && c != '-') return false;
    } else if (c != kForm[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace qxtrace
