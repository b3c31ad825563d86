#include "text/text_length.h"

#include <string.h>

size_t TextLength(const char* text) {
  const char* at = text;
  // Byte by byte up to a word boundary, then a word at a time.
  while ((reinterpret_cast<uintptr_t>(at) & 3) != 0) {
    if (*at == 0) return static_cast<size_t>(at - text);
    ++at;
  }
  for (;;) {
    uint32_t word;
    memcpy(&word, at, sizeof word);
    if (WordHasZeroByte(word) != 0) break;
    at += sizeof word;
  }
  while (*at != 0) ++at;
  return static_cast<size_t>(at - text);
}
