#pragma once
// Decimal and hexadecimal digits of numbers, written by hand: the trace
// writes several numbers on every line, and the system's formatter costs
// several times more than these. The results are those of the wsprintf
// formats named beside each function.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

enum : size_t { kNumberTextRoom = 24 };  // the longest: 20 digits and a sign

// "00" to "99", two characters each.
extern const char kDigitPairs[201];

// Writes the two digits of `value` (below 100) at `text`, no terminator.
inline void PutTwoDigits(char* text, uint32_t value) {
  memcpy(text, kDigitPairs + value * 2, 2);  // one load and one store
}

// Writes the three digits of `value` (below 1000) at `text`, no terminator:
// "%03u".
inline void PutThreeDigits(char* text, uint32_t value) {
  uint32_t hundreds = value / 100;
  text[0] = static_cast<char>('0' + hundreds);
  PutTwoDigits(text + 1, value - hundreds * 100);
}

// "%0<width>ld" (and "%ld" with width 0): a minus sign for negative values,
// zeros after it up to `width` characters in all. Returns the length.
size_t SignedText(char* text, int32_t value, int width);

// "%.<digits>I64u" (and "%lu", "%u" with digits 1): at least `digits`
// digits, zeros in front. Returns the length.
size_t UnsignedText(char* text, uint64_t value, int digits);

// "%x": lower-case hexadecimal digits, no leading zeros. Returns the length.
size_t HexText(char* text, uint32_t value);
