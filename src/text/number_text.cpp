#include "text/number_text.h"

#include <string.h>

// Two digits for each step of division instead of one.
extern const char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

namespace {

// Halving the range at each comparison: three or four for most numbers.
size_t DecimalDigitCount(uint32_t value) {
  if (value < 10000) {
    if (value < 100) return value < 10 ? 1 : 2;
    return value < 1000 ? 3 : 4;
  }
  if (value < 100000000) {
    if (value < 1000000) return value < 100000 ? 5 : 6;
    return value < 10000000 ? 7 : 8;
  }
  return value < 1000000000 ? 9 : 10;
}

// Writes the `count` decimal digits of `value` at `text`, from the last one
// back, two at a time.
void PutDecimalDigits(char* text, uint32_t value, size_t count) {
  char* at = text + count;
  while (value >= 100) {
    uint32_t quotient = value / 100;
    at -= 2;
    PutTwoDigits(at, value - quotient * 100);
    value = quotient;
  }
  if (value >= 10) {
    PutTwoDigits(at - 2, value);
  } else {
    at[-1] = static_cast<char>('0' + value);
  }
}

// Writes the digits of `value`, at least `digits` of them (at most 20), and
// returns how many.
size_t Digits(char* text, uint32_t value, int digits) {
  size_t count = DecimalDigitCount(value);
  size_t zeros = 0;
  if (static_cast<int>(count) < digits)
    zeros = static_cast<size_t>(digits < 20 ? digits : 20) - count;
  for (size_t i = 0; i < zeros; ++i) text[i] = '0';
  PutDecimalDigits(text + zeros, value, count);
  return zeros + count;
}

// The same for a value beyond 32 bits: only a negative time read unsigned
// comes here. One digit at a time, as 64-bit division is a library call on
// this processor.
size_t WideDigits(char* text, uint64_t value, int digits) {
  char reversed[kNumberTextRoom];
  size_t count = 0;
  while (value != 0) {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  while (static_cast<int>(count) < digits && count < 20) reversed[count++] = '0';
  for (size_t i = 0; i < count; ++i) text[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace

size_t SignedText(char* text, int32_t value, int width) {
  size_t length = 0;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    text[length++] = '-';
    magnitude = 0u - magnitude;
    --width;
  }
  length += Digits(text + length, magnitude, width);
  text[length] = 0;
  return length;
}

size_t UnsignedText(char* text, uint64_t value, int digits) {
  size_t length = value > 0xFFFFFFFFu ? WideDigits(text, value, digits)
                                      : Digits(text, static_cast<uint32_t>(value), digits);
  text[length] = 0;
  return length;
}

size_t HexText(char* text, uint32_t value) {
  static const char kHexDigits[] = "0123456789abcdef";
  char reversed[8];
  size_t count = 0;
  do {
    reversed[count++] = kHexDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (size_t i = 0; i < count; ++i) text[i] = reversed[count - 1 - i];
  text[count] = 0;
  return count;
}
