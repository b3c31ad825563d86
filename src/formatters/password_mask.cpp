#include "formatters/password_mask.h"

#include <ctype.h>
#include <string.h>

#include "output/line_builder.h"
#include "text/text_ops.h"

namespace {

bool IsKeyCharacter(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsQuote(char c) { return c == '\'' || c == '"'; }

const char* SkipBlanks(const char* at) {
  while (*at == ' ') ++at;
  return at;
}

// The key at `at` if it is PWD or PASSWORD followed by "=" (blanks allowed
// between): returns the first byte after the "=", or 0.
const char* PasswordKeyEnd(const char* at) {
  static const char* const kKeys[] = {"PASSWORD", "PWD"};
  for (const char* key : kKeys) {
    size_t length = strlen(key);
    if (_strnicmp(at, key, length) != 0) continue;
    const char* after = SkipBlanks(at + length);
    if (*after == '=') return after + 1;
  }
  return 0;
}

char ClosingOf(char opening) {
  switch (opening) {
    case '\'': return '\'';
    case '"': return '"';
    case '{': return '}';
    default: return 0;
  }
}

// The end of the value that starts at `value`. A quoted value (`closing`
// non-zero) ends at its first closing character that is not doubled. Any
// other value ends where its parameter does: inside an enclosing quoted
// value at the first ";" or at that quote (not doubled), so that a comma
// belongs to the password there; outside quotes also at the first ",",
// which separates DBMS parameters. Every value ends at the text's end at
// the latest.
const char* ValueEnd(const char* value, char closing, char enclosingQuote) {
  const char* at = value;
  while (*at != 0) {
    size_t bytes = CharacterBytes(at);
    if (bytes == 1) {
      char end = closing != 0 ? closing : enclosingQuote;
      if (end != 0 && *at == end) {
        // Doubled, the closing character stands for itself.
        if (at[1] != end) return at;
        at += 2;
        continue;
      }
      if (closing == 0 && (*at == ';' || (enclosingQuote == 0 && *at == ','))) return at;
    }
    at += bytes;
  }
  return at;
}

}  // namespace

PasswordValueScan::PasswordValueScan(const char* text)
    : at_(text), enclosingQuote_(0), atKeyStart_(true) {}

int PasswordValueScan::Next(const char** valueStart, const char** valueEnd) {
  while (*at_ != 0) {
    size_t bytes = CharacterBytes(at_);
    if (bytes == 1) {
      if (enclosingQuote_ != 0 && *at_ == enclosingQuote_) {
        if (at_[1] == enclosingQuote_) {
          at_ += 2;  // a doubled quote inside the value
          continue;
        }
        enclosingQuote_ = 0;
        ++at_;
        atKeyStart_ = true;
        continue;
      }
      const char* afterKey = atKeyStart_ ? PasswordKeyEnd(at_) : 0;
      if (afterKey != 0) {
        const char* value = SkipBlanks(afterKey);
        char closing = ClosingOf(*value);
        if (closing != 0) ++value;
        const char* end = ValueEnd(value, closing, enclosingQuote_);
        // Go on after the value's own closing character; an enclosing
        // quote that ended the value is handled by the next step.
        at_ = closing != 0 && *end == closing ? end + 1 : end;
        atKeyStart_ = true;
        *valueStart = value;
        *valueEnd = end;
        return 1;
      }
      if (*at_ == '=' && enclosingQuote_ == 0) {
        // A quoted value opens here: the keys inside it are looked at too,
        // and its closing quote ends an unquoted password among them.
        const char* value = SkipBlanks(at_ + 1);
        if (IsQuote(*value)) {
          enclosingQuote_ = *value;
          at_ = value + 1;
          atKeyStart_ = true;
          continue;
        }
      }
    }
    atKeyStart_ = bytes == 1 && !IsKeyCharacter(*at_);
    at_ += bytes;
  }
  return 0;
}

void AppendMaskedDbParm(LineBuilder& line, const char* dbParm) {
  // Between the password values the text goes into the output as it is; the
  // output keeps a text longer than its room whole in the file.
  PasswordValueScan scan(dbParm);
  const char* rest = dbParm;
  const char* valueStart;
  const char* valueEnd;
  while (scan.Next(&valueStart, &valueEnd)) {
    line.AppendBytes(rest, static_cast<size_t>(valueStart - rest));
    line.AppendLiteral("********");
    rest = valueEnd;
  }
  line.Append(rest);
}
