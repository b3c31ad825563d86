#include "text/text_ops.h"

#include <string.h>
#include <windows.h>

#include "text/double_byte_mode.h"
#include "text/mbcs_case.h"
#include "text/trail_bytes.h"

namespace {

// Bytes taken by the character at `text` in double-byte mode: 2 for a lead
// byte with a trail byte after it, 1 otherwise (a lone lead byte before the
// NUL counts as 1).
size_t CharacterLength(const char* text) {
  if (IsDBCSLeadByte(static_cast<unsigned char>(text[0])) && text[1] != 0) return 2;
  return 1;
}

}  // namespace

size_t CharacterBytes(const char* text) { return IsDoubleByteMode() ? CharacterLength(text) : 1; }

size_t StrictCharacterBytes(const char* text) {
  if (!IsDoubleByteMode()) return 1;
  if (IsDBCSLeadByte(static_cast<unsigned char>(text[0])) &&
      IsTrailByte(static_cast<unsigned char>(text[1]))) {
    return 2;
  }
  return 1;
}

size_t FitLength(const char* text, size_t maximum) {
  if (!IsDoubleByteMode()) {
    size_t length = 0;
    while (length < maximum && text[length] != 0) ++length;
    return length;
  }
  size_t length = 0;
  while (text[length] != 0) {
    size_t next = length + CharacterLength(text + length);
    // With a maximum of 3, a single byte followed by two double-byte characters takes length from
    // 0 to 1 to 3; the next end, 5, stops the walk.
    if (next > maximum) break;
    length = next;
  }
  return length;
}

int CopyText(char* destination, size_t size, const char* source) {
  if (size == 0) return 0;
  size_t length = FitLength(source, size - 1);
  memcpy(destination, source, length);
  destination[length] = 0;
  // A NUL at the cut means that nothing of the source was left out.
  return source[length] == 0 ? 1 : 0;
}

int AppendText(char* destination, size_t size, const char* source) {
  size_t used = strnlen(destination, size);
  // No terminator within the room: the destination stays untouched.
  if (used >= size) return 0;
  return CopyText(destination + used, size - used, source);
}

const char* FindCharacter(const char* text, char character) {
  if (!IsDoubleByteMode()) return strchr(text, character);
  // A trail byte can have the same value as the character sought, so the walk must step over it.
  for (const char* at = text; *at != 0; at += CharacterLength(at)) {
    if (*at == character && CharacterLength(at) == 1) return at;
  }
  return nullptr;
}

const char* FindText(const char* text, const char* pattern) {
  if (!IsDoubleByteMode()) return strstr(text, pattern);
  size_t patternLength = strlen(pattern);
  for (const char* at = text; *at != 0; at += CharacterLength(at)) {
    if (strncmp(at, pattern, patternLength) == 0) return at;
  }
  // An empty text never enters the loop, so an empty pattern is matched here, as strstr would.
  return patternLength == 0 ? text : nullptr;
}

char* UpperCaseInPlace(char* text) {
  if (IsDoubleByteMode()) return MbcsUpper(text);
  CharUpperA(text);
  return text;
}
