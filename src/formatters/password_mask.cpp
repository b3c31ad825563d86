#include "formatters/password_mask.h"

#include <ctype.h>
#include <string.h>

#include "output/line_builder.h"
#include "text/text_ops.h"

namespace {

const char* const kPasswordKeys[] = {"PASSWORD", "PWD"};
// Keys that make a text an ODBC connect string.
const char* const kOdbcKeys[] = {"DRIVER", "DSN"};

bool IsKeyCharacter(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsQuote(char c) { return c == '\'' || c == '"'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a key may start after `c`: the separators of both syntaxes, and
// white space, which a reader skips before a key.
bool MayPrecedeKey(char c) {
  return c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* SkipBlanks(const char* at) {
  while (IsBlank(*at)) ++at;
  return at;
}

// The key at `at` if it is one of `keys` followed by "=" (blanks allowed
// between): returns the first byte after the "=", or a null pointer.
template <size_t count>
const char* KeyEnd(const char* at, const char* const (&keys)[count]) {
  for (const char* key : keys) {
    size_t length = strlen(key);
    if (_strnicmp(at, key, length) != 0) continue;
    const char* after = SkipBlanks(at + length);
    if (*after == '=') return after + 1;
  }
  return nullptr;
}

// Whether a parameter starts at `at`: a name of key characters, blanks and
// "=". Only then does a comma before it end a password.
bool KeyFollows(const char* at) {
  const char* name = at;
  while (IsKeyCharacter(*at)) ++at;
  if (at == name) return false;
  return *SkipBlanks(at) == '=';
}

char ClosingOf(char opening) {
  switch (opening) {
    case '\'':
      return '\'';
    case '"':
      return '"';
    case '{':
      return '}';
    default:
      return 0;
  }
}

// The first closing character from `at` on that is not doubled (a doubled
// one stands for itself), or the text's end.
const char* ClosingFrom(const char* at, char closing) {
  while (*at != 0) {
    size_t bytes = StrictCharacterBytes(at);
    if (bytes == 1 && *at == closing) {
      if (at[1] != closing) return at;
      at += 2;
      continue;
    }
    at += bytes;
  }
  return at;
}

// The end of the parameter that a password value from `at` on belongs to.
// In an ODBC connect string attributes are separated by ";" alone, and the
// driver takes everything up to it. In the host's parameters, inside an
// enclosing quoted value it ends at the first ";" or at that quote (not
// doubled), so that a comma belongs to the password there; outside quotes
// at the first ";", or at a "," that another parameter follows. Every
// parameter ends at the text's end at the latest.
const char* ParameterEnd(const char* at, char enclosingQuote, bool odbcConnectString) {
  while (*at != 0) {
    size_t bytes = StrictCharacterBytes(at);
    if (bytes == 1) {
      if (*at == ';') return at;
      if (odbcConnectString) {
        // Neither a comma nor a quote ends an attribute here.
      } else if (enclosingQuote != 0) {
        if (*at == enclosingQuote) {
          if (at[1] != enclosingQuote) return at;
          at += 2;
          continue;
        }
      } else if (*at == ',' && KeyFollows(at + 1)) {
        return at;
      }
    }
    at += bytes;
  }
  return at;
}

}  // namespace

PasswordValueScan::KeyWalk::KeyWalk(const char* text)
    : at_(text), enclosingQuote_(0), atKeyStart_(true) {}

const char* PasswordValueScan::KeyWalk::NextKey() {
  while (*at_ != 0) {
    size_t bytes = StrictCharacterBytes(at_);
    if (bytes == 1) {
      if (enclosingQuote_ != 0 && *at_ == enclosingQuote_) {
        if (at_[1] == enclosingQuote_) {
          at_ += 2;  // a doubled quote inside the value
          atKeyStart_ = false;
          continue;
        }
        enclosingQuote_ = 0;
        ++at_;
        atKeyStart_ = true;
        continue;
      }
      if (atKeyStart_ && IsKeyCharacter(*at_)) {
        // The next call steps on from inside this key.
        atKeyStart_ = false;
        return at_;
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
    atKeyStart_ = bytes == 1 && MayPrecedeKey(*at_);
    at_ += bytes;
  }
  return nullptr;
}

void PasswordValueScan::KeyWalk::ContinueAt(const char* at) {
  at_ = at;
  atKeyStart_ = true;
}

PasswordValueScan::PasswordValueScan(const char* text) : keys_(text), odbcConnectString_(false) {
  // A DRIVER or DSN key anywhere outside quotes decides it for the whole
  // text, a password before it included. This walk steps through values
  // that the scan will jump over, so it may see such a key inside one; it
  // then hides more, never less.
  KeyWalk walk(text);
  while (const char* key = walk.NextKey()) {
    if (walk.EnclosingQuote() == 0 && KeyEnd(key, kOdbcKeys) != nullptr) {
      odbcConnectString_ = true;
      break;
    }
  }
}

bool PasswordValueScan::Next(const char** valueStart, const char** valueEnd, char* closing) {
  while (const char* key = keys_.NextKey()) {
    const char* afterKey = KeyEnd(key, kPasswordKeys);
    if (afterKey == nullptr) continue;
    const char* value = SkipBlanks(afterKey);
    char close = ClosingOf(*value);
    const char* rest = value;
    *closing = 0;
    if (close != 0) {
      ++value;
      rest = ClosingFrom(value, close);
      if (*rest == close) {
        *closing = close;
        ++rest;
      }
    }
    // An enclosing quote that ends the parameter is the walk's next step.
    const char* end = ParameterEnd(rest, keys_.EnclosingQuote(), odbcConnectString_);
    keys_.ContinueAt(end);
    *valueStart = value;
    *valueEnd = end;
    return true;
  }
  return false;
}

void AppendMaskedDbParm(LineBuilder& line, const char* dbParm) {
  // Between the password values the text goes into the output as it is; the
  // output keeps a text longer than its room whole in the file.
  PasswordValueScan scan(dbParm);
  const char* rest = dbParm;
  const char* valueStart;
  const char* valueEnd;
  char closing;
  while (scan.Next(&valueStart, &valueEnd, &closing)) {
    line.AppendBytes(rest, static_cast<size_t>(valueStart - rest));
    line.AppendLiteral("********");
    if (closing != 0) line.AppendCharacter(closing);
    rest = valueEnd;
  }
  line.Append(rest);
}
