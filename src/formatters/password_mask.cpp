#include "formatters/password_mask.h"

#include <ctype.h>
#include <string.h>

#include "output/line_builder.h"
#include "text/text_ops.h"

const char kPasswordMask[] = "********";

namespace {

bool IsKeyCharacter(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The key at `at` if it is PWD or PASSWORD followed by "=" (blanks allowed
// around the key): returns the first byte after the "=", or 0.
const char* PasswordKeyEnd(const char* at) {
  static const char* const kKeys[] = {"PASSWORD", "PWD"};
  for (const char* key : kKeys) {
    size_t length = strlen(key);
    if (_strnicmp(at, key, length) != 0) continue;
    const char* after = at + length;
    while (*after == ' ') ++after;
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

}  // namespace

int FindPasswordValue(const char* text, const char** valueStart, const char** valueEnd) {
  bool atKeyStart = true;
  for (const char* at = text; *at != 0; at += CharacterBytes(at)) {
    size_t bytes = CharacterBytes(at);
    const char* afterKey = atKeyStart && bytes == 1 ? PasswordKeyEnd(at) : 0;
    atKeyStart = bytes == 1 && !IsKeyCharacter(*at);
    if (afterKey == 0) continue;
    const char* value = afterKey;
    while (*value == ' ') ++value;
    char closing = ClosingOf(*value);
    if (closing != 0) ++value;
    const char* end = value;
    while (*end != 0) {
      if (CharacterBytes(end) == 1) {
        if (closing != 0 ? *end == closing : (*end == ';' || *end == '\'' || *end == '"')) break;
      }
      end += CharacterBytes(end);
    }
    *valueStart = value;
    *valueEnd = end;
    return 1;
  }
  return 0;
}

void AppendMaskedDbParm(LineBuilder& line, const char* dbParm) {
  const char* rest = dbParm;
  const char* valueStart;
  const char* valueEnd;
  while (FindPasswordValue(rest, &valueStart, &valueEnd)) {
    line.AppendBytes(rest, static_cast<size_t>(valueStart - rest));
    line.Append(kPasswordMask);
    rest = valueEnd;
  }
  line.Append(rest);
}
