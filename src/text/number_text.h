#pragma once
// Decimal and hexadecimal digits of numbers, written by hand: the trace
// writes several numbers on every line, and the system's formatter costs
// several times more than these. The results are those of the wsprintf
// formats named beside each function.

#include <stddef.h>
#include <stdint.h>

enum : size_t { kNumberTextRoom = 24 };  // the longest: 20 digits and a sign

// "00" to "99", two characters each.
extern const char kDigitPairs[201];

// Writes the two digits of `value` (below 100) at `text`, no terminator.
inline void PutTwoDigits(char* text, uint32_t value) {
  text[0] = kDigitPairs[value * 2];
  text[1] = kDigitPairs[value * 2 + 1];
}

// The number of decimal digits of `value`.
inline size_t DecimalDigitCount(uint32_t value) {
  size_t count = 1;
  for (uint32_t limit = 10; count < 10 && value >= limit; limit *= 10) ++count;
  return count;
}

// Writes the decimal digits of `value` at `text`, no zeros in front and no
// terminator, and returns how many (at most 10).
inline size_t PutDecimal(char* text, uint32_t value) {
  size_t count = DecimalDigitCount(value);
  // From the last digit back, two at a time.
  char* at = text + count;
  while (value >= 100) {
    uint32_t pair = value % 100;
    value /= 100;
    at -= 2;
    PutTwoDigits(at, pair);
  }
  if (value >= 10) {
    PutTwoDigits(at - 2, value);
  } else {
    at[-1] = static_cast<char>('0' + value);
  }
  return count;
}

// "%0<width>ld" (and "%ld" with width 0): a minus sign for negative values,
// zeros after it up to `width` characters in all. Returns the length.
size_t SignedText(char* text, int32_t value, int width);

// "%.<digits>I64u" (and "%lu", "%u" with digits 1): at least `digits`
// digits, zeros in front. Returns the length.
size_t UnsignedText(char* text, uint64_t value, int digits);

// "%x": lower-case hexadecimal digits, no leading zeros. Returns the length.
size_t HexText(char* text, uint32_t value);
