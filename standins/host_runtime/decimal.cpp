// The host decimal of this stand-in: 16 bytes, byte 0 the sign (0 or 1),
// byte 1 the scale (digits after the point, 0 to 28), bytes 2 and 3 zero,
// bytes 4 to 15 the magnitude as a 96-bit unsigned little-endian number.
// Its text is an optional "-", the digits with at least one before the point,
// and exactly `scale` digits after it: "-12.50", "0.05", "7". The longest
// text takes 32 bytes with its terminator.

#include <stdio.h>
#include <string.h>

#include <atomic>

#include "stand_in.h"

namespace {

struct Magnitude {
  uint32_t word[3];  // least significant first
};

bool IsZero(const Magnitude& m) { return (m.word[0] | m.word[1] | m.word[2]) == 0; }

// m = m * 10 + digit; false on overflow.
bool MultiplyAdd(Magnitude& m, uint32_t digit) {
  uint64_t carry = digit;
  for (uint32_t& w : m.word) {
    uint64_t value = static_cast<uint64_t>(w) * 10 + carry;
    w = static_cast<uint32_t>(value);
    carry = value >> 32;
  }
  return carry == 0;
}

// m = m / 10; returns the remainder.
uint32_t DivideByTen(Magnitude& m) {
  // Most values fit in 32 bits: one plain division then.
  if ((m.word[1] | m.word[2]) == 0) {
    uint32_t remainder = m.word[0] % 10;
    m.word[0] /= 10;
    return remainder;
  }
  uint64_t remainder = 0;
  for (int i = 2; i >= 0; --i) {
    uint64_t value = (remainder << 32) | m.word[i];
    m.word[i] = static_cast<uint32_t>(value / 10);
    remainder = value % 10;
  }
  return static_cast<uint32_t>(remainder);
}

std::atomic<bool> decimalTextSet(false);
char decimalText[80];

// Writes the text of `decimal` into `text`, which has room for 40 bytes.
void DecimalText(char* text, const unsigned char* decimal) {
  Magnitude m;
  memcpy(m.word, decimal + 4, 12);
  unsigned scale = decimal[1] <= 28 ? decimal[1] : 28;
  char digits[40];
  int count = 0;
  while ((!IsZero(m) || count <= static_cast<int>(scale)) && count < 39) {
    digits[count++] = static_cast<char>('0' + DivideByTen(m));
  }
  int at = 0;
  if (decimal[0] != 0) text[at++] = '-';
  for (int i = count - 1; i >= 0; --i) {
    text[at++] = digits[i];
    if (i == static_cast<int>(scale) && scale > 0) text[at++] = '.';
  }
  text[at] = 0;
}

uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

void ResetDecimalText() { decimalTextSet = false; }

extern "C" int QxvmStubMakeDecimal(void* decimal, const char* text) {
  unsigned char* bytes = static_cast<unsigned char*>(decimal);
  memset(bytes, 0, 16);
  Magnitude m = {{0, 0, 0}};
  const char* at = text;
  if (*at == '-') {
    bytes[0] = 1;
    ++at;
  }
  int digits = 0;
  int scale = -1;
  for (; *at != 0; ++at) {
    if (*at == '.' && scale < 0) {
      scale = 0;
      continue;
    }
    if (*at < '0' || *at > '9' || ++digits > 29 || !MultiplyAdd(m, *at - '0')) return 0;
    if (scale >= 0) ++scale;
  }
  if (digits == 0 || scale > 28) return 0;
  bytes[1] = static_cast<unsigned char>(scale < 0 ? 0 : scale);
  memcpy(bytes + 4, m.word, 12);
  return 1;
}

extern "C" void QxvmStubSetDecimalText(const char* text) {
  StandInLock guard;
  decimalTextSet = text != 0;
  CopyBounded(decimalText, sizeof decimalText, text != 0 ? text : "");
}

// Keeps 15 significant digits, as many as a double holds, and no more than
// 28 after the point; trailing zeros after the point are dropped.
extern "C" void WINAPI StandInFloatToDecimal(void* decimal, const double* value) {
  char text[400];
  double v = *value;
  int before = 1;
  for (double a = v < 0 ? -v : v; a >= 10.0 && before < 30; a /= 10.0) ++before;
  int scale = 15 - before;
  if (scale < 0) scale = 0;
  if (scale > 28) scale = 28;
  _snprintf(text, sizeof text - 1, "%.*f", scale, v);
  text[sizeof text - 1] = 0;
  if (strchr(text, '.') != 0) {
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == '0') text[--length] = 0;
    if (length > 0 && text[length - 1] == '.') text[--length] = 0;
  }
  if (strcmp(text, "-0") == 0) strcpy(text, "0");
  if (!QxvmStubMakeDecimal(decimal, text)) QxvmStubMakeDecimal(decimal, "0");
  uint32_t args[2] = {Word(decimal), Word(value)};
  LogCall(kHostFloatToDecimal, args, 2, 0, text);
}

extern "C" void WINAPI StandInDecimalToText(char* text, const void* decimal) {
  char written[80];
  bool write = true;
  // The lock only when a test has set a text of its own.
  bool overridden = decimalTextSet.load();
  if (overridden) {
    StandInLock guard;
    overridden = decimalTextSet.load();
    if (overridden) {
      CopyBounded(written, sizeof written, decimalText);
      write = written[0] != 0;
    }
  }
  if (!overridden) DecimalText(written, static_cast<const unsigned char*>(decimal));
  if (write) strcpy(text, written);
  uint32_t args[2] = {Word(text), Word(decimal)};
  LogCall(kHostDecimalToText, args, 2, 0, write ? written : "");
}
