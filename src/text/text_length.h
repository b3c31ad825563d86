#pragma once
// The length of a NUL-terminated text, sixteen or four bytes at a step.
// Every line of the trace is measured once more when it is written, and a
// byte at a time that costs about as much as building the line's texts.

#include <stddef.h>
#include <stdint.h>

// Returns the bytes before the terminator of `text`, as strlen does. Reads
// whole aligned words only, so it never touches a page that holds no byte
// of the text.
size_t TextLength(const char* text);

// The same, four bytes at a step: the way of processors without SSE2.
size_t TextLengthByWords(const char* text);

enum : size_t { kTextDoesNotFit = ~static_cast<size_t>(0) };

// Copies `text` without its terminator to `out` and returns its length, when
// that leaves at least one of the `room` bytes at `out` free (for a
// terminator); otherwise returns kTextDoesNotFit. Either way any of the
// `room` bytes may have been written: a whole step of 16 bytes is stored
// even when the text ends inside it. Reads as TextLength does.
size_t CopyTextWithin(char* out, size_t room, const char* text);

// The same, four bytes at a step.
size_t CopyTextWithinByWords(char* out, size_t room, const char* text);

// Non-zero when one of the four bytes of `word` is 0.
inline uint32_t WordHasZeroByte(uint32_t word) {
  return (word - 0x01010101u) & ~word & 0x80808080u;
}
