/*
 * Finds a timing suffix by walking back from the end of a body, and turns its milliseconds into
 * microseconds. A direct path takes the form with three decimals; what it does not accept falls
 * through to a general path for whole numbers and other counts of decimals.
 */
#include "format/timing.h"

#include <cstring>

namespace qxtrace {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Read from the right, in one pass over the number.
std::size_t TimingAtEnd(std::string_view body, Timing& timing) {
  const std::size_t size = body.size();
  // The length check comes first because it keeps the memcmp inside the body.
  if (size < 18 || body[size - 1] != ')' ||
      std::memcmp(body.data() + size - 14, " MilliSeconds)", 14) != 0) {
    return 0;
  }
  const char* text = body.data();
  std::size_t at = size - 14;  // one past the number's last digit
  // The usual form, "W.FFF" with a few whole digits, read directly.
  if (at >= 7 && text[at - 4] == '.' && IsDigit(text[at - 1]) && IsDigit(text[at - 2]) &&
      IsDigit(text[at - 3]) && IsDigit(text[at - 5])) {
    std::size_t start = at - 4;
    std::uint64_t whole = 0;
    std::uint64_t scale = 1;
    // At most 12 whole digits are taken, so the product with 1000 fits; a longer number finds no
    // bracket here and is refused below.
    while (start > 0 && IsDigit(text[start - 1]) && at - 4 - start < 12) {
      whole += static_cast<std::uint64_t>(text[start - 1] - '0') * scale;
      scale *= 10;
      --start;
    }
    if (start >= 2 && text[start - 1] == '(' && text[start - 2] == ' ') {
      timing.negative = false;
      timing.micros = whole * 1000 +
                      static_cast<std::uint64_t>((text[at - 3] - '0') * 100 +
                                                 (text[at - 2] - '0') * 10 + (text[at - 1] - '0'));
      // " (12.345 MilliSeconds)" gives 12345 microseconds and the length 22.
      return size - (start - 2);
    }
  }
  std::size_t fractionDigits = 0;
  std::uint64_t fraction = 0;
  std::uint64_t scale = 1;
  while (at > 0 && IsDigit(text[at - 1])) {
    // Beyond 19 digits the scale wraps, so only the count goes on; that count later refuses the
    // number or makes it the negative form.
    if (fractionDigits < 19) fraction += static_cast<std::uint64_t>(text[at - 1] - '0') * scale;
    scale *= 10;
    ++fractionDigits;
    --at;
  }
  if (fractionDigits == 0) return 0;
  // Until a point turns up, the digits read count as the whole part.
  std::uint64_t whole = fraction;
  std::size_t wholeDigits = fractionDigits;
  bool hasPoint = false;
  if (at > 0 && text[at - 1] == '.') {
    hasPoint = true;
    --at;
    whole = 0;
    wholeDigits = 0;
    scale = 1;
    while (at > 0 && IsDigit(text[at - 1])) {
      whole += static_cast<std::uint64_t>(text[at - 1] - '0') * scale;
      scale *= 10;
      ++wholeDigits;
      --at;
    }
    if (wholeDigits == 0) return 0;
  }
  if (wholeDigits > 12 || at < 2 || text[at - 1] != '(' || text[at - 2] != ' ') return 0;
  timing.negative = false;
  if (!hasPoint) {
    timing.micros = whole * 1000;
  } else if (fractionDigits > 3) {
    timing.negative = true;
    timing.micros = 0;
  } else {
    // Pads the decimals to three: "1.5" turns 5 into 500 and gives 1500 microseconds.
    while (fractionDigits < 3) {
      fraction *= 10;
      ++fractionDigits;
    }
    timing.micros = whole * 1000 + fraction;
  }
  return size - (at - 2);
}

}  // namespace qxtrace
