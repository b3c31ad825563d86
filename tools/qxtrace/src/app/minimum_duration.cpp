/*
 * Turns a decimal number of milliseconds, with optional sign, point and exponent, into whole
 * microseconds. The text is first split into significant digits and a power of ten, then the value
 * is built in integers, so no floating-point rounding enters. Parts of a microsecond round up and
 * values too large become the largest count. Refused text leaves the result untouched.
 */
#include "app/minimum_duration.h"

#include <limits>
#include <string>

namespace qxtrace {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseMinimumMillis(std::string_view text, std::uint64_t& micros) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // The value is digits * 10^exponent.
  std::string digits;
  std::int64_t exponent = 0;
  bool anyDigit = false;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (IsDigit(c)) {
      anyDigit = true;
      // Leading zeros are dropped but still move the exponent after the point: "0.05" gives digits
      // "5" and exponent -2. anyDigit tells "0" from text without digits.
      if (!(digits.empty() && c == '0')) digits += c;
      if (point) --exponent;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool below = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) below = text[at++] == '-';
    if (at == text.size()) return false;
    std::int64_t written = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      // Past a million the value is 0 or past any count either way.
      if (written < 1000000) written = written * 10 + (text[at] - '0');
    }
    exponent += below ? -written : written;
  }
  if (at != text.size()) return false;
  if (digits.empty()) {  // zero, whatever its sign
    micros = 0;
    return true;
  }
  // Comes after the zero case, so "-0" is accepted and "-1" refused.
  if (negative) return false;

  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  exponent += 3;  // milliseconds to microseconds
  const std::int64_t size = static_cast<std::int64_t>(digits.size());
  // The whole part: the digits before the point, and whether any after it
  // is not 0 (then it rounds up).
  const std::int64_t whole = exponent >= 0 ? size : size + exponent;
  // The largest count has 20 digits and the first digit is never 0, so anything longer is too
  // large. This also bounds the loops below.
  if (whole > 20 || (exponent > 0 && size + exponent > 20)) {
    micros = kMax;
    return true;
  }
  std::uint64_t value = 0;
  const auto append = [&value](int digit) {
    // Tests before multiplying, since an unsigned overflow would wrap silently.
    if (value > (kMax - digit) / 10) return false;
    value = value * 10 + digit;
    return true;
  };
  for (std::int64_t i = 0; i < whole; ++i) {
    if (!append(digits[static_cast<std::size_t>(i)] - '0')) {
      micros = kMax;
      return true;
    }
  }
  for (std::int64_t i = 0; i < exponent; ++i) {
    if (!append(0)) {
      micros = kMax;
      return true;
    }
  }
  bool fraction = false;
  // whole is negative for tiny values: "1e-9" gives -5, so the scan starts at 0 and the result is
  // 1, not 0.
  for (std::int64_t i = whole < 0 ? 0 : whole; i < size; ++i)
    fraction = fraction || digits[static_cast<std::size_t>(i)] != '0';
  micros = fraction && value < kMax ? value + 1 : value;
  return true;
}

}  // namespace qxtrace
