#include "text/number_text.h"

#include <string.h>

namespace {

// Writes the digits of `value`, at least `digits` of them, and returns how
// many. `text` has room for 20.
size_t Digits(char* text, uint64_t value, int digits) {
  char reversed[kNumberTextRoom];
  size_t count = 0;
  // 32-bit division where the value allows: 64-bit division is a library
  // call on this processor.
  while (value > 0xFFFFFFFFu) {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  uint32_t small = static_cast<uint32_t>(value);
  do {
    reversed[count++] = static_cast<char>('0' + small % 10);
    small /= 10;
  } while (small != 0);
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
  size_t length = Digits(text, value, digits);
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
