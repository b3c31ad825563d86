/*
 * Does the reports' integer arithmetic and writes its results as text. Means, shares and relative
 * changes all go through MulDivRounded, so they round alike and without floating point. A change
 * is carried as an unsigned size with a sign, which covers the full 64-bit range in both
 * directions, and a percentage is held in tenths until it is printed.
 */
#include "report/figures.h"

#include <fmt/format.h>
#include <limits>

namespace qxtrace {

// Returns a * b / c rounded to the nearest, halves up, or the largest value when the result does
// not fit. A zero c ends there too.
std::uint64_t MulDivRounded(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  // a * b in two 64-bit halves, from 32-bit pieces: no 128-bit type on
  // every compiler this builds with.
  const std::uint64_t aLow = a & 0xFFFFFFFFu;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu;
  const std::uint64_t bHigh = b >> 32;
  std::uint64_t low = aLow * bLow;
  std::uint64_t high = aHigh * bHigh;
  // Each cross product counts 2^32 times: its lower half goes into the top of `low`, its upper
  // half into `high`. A sum smaller than what it started from has wrapped, which is the carry.
  for (const std::uint64_t middle : {aHigh * bLow, aLow * bHigh}) {
    const std::uint64_t sum = low + (middle << 32);
    high += (middle >> 32) + (sum < low ? 1 : 0);
    low = sum;
  }
  // Half the divisor turns truncation into rounding: 5 / 2 becomes (5 + 1) / 2 = 3.
  const std::uint64_t rounded = low + c / 2;
  high += rounded < low ? 1 : 0;
  low = rounded;
  // A high half of c or more means a quotient of at least 2^64.
  if (high >= c) return std::numeric_limits<std::uint64_t>::max();
  // Long division, one bit at a time; the remainder stays below c.
  std::uint64_t quotient = 0;
  std::uint64_t remainder = high;
  for (int bit = 63; bit >= 0; --bit) {
    // For a c above 2^63 the shift can push out the top bit. The true remainder is then larger
    // than c, and the wrapping subtraction still gives the right one.
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((low >> bit) & 1);
    quotient <<= 1;
    if (carry || remainder >= c) {
      remainder -= c;
      quotient |= 1;
    }
  }
  return quotient;
}

std::uint64_t RoundedMean(std::uint64_t total, std::uint64_t count) {
  return count == 0 ? 0 : MulDivRounded(total, 1, count);
}

std::int64_t Difference::Narrowed() const {
  constexpr std::uint64_t kMax =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) return static_cast<std::int64_t>(size > kMax ? kMax : size);
  // Handled apart because a size of 2^63 has no positive signed value to negate.
  return size > kMax ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(size);
}

Difference DifferenceOf(std::uint64_t before, std::uint64_t after) {
  Difference change;
  // Compared first, since subtracting the larger unsigned value from the smaller would wrap.
  change.negative = after < before;
  change.size = change.negative ? before - after : after - before;
  return change;
}

std::string FileLine(std::string_view file, std::uint64_t line) {
  return file.empty() ? fmt::format("{}", line) : fmt::format("{}:{}", file, line);
}

std::string ShareOf(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "-";
  // 1 of 3 gives 333 tenths, printed as "33.3%".
  const std::uint64_t tenths = MulDivRounded(part, 1000, whole);
  return fmt::format("{}.{}%", tenths / 10, tenths % 10);
}

namespace {

const char* SignOf(const Difference& change) {
  return change.Sign() > 0 ? "+" : change.Sign() < 0 ? "-" : "";
}

}  // namespace

// Leaves `tenths` untouched when it returns false, as nothing can be a share of zero.
bool ChangeTenths(std::uint64_t before, const Difference& change, Difference& tenths) {
  if (before == 0) return false;
  tenths.negative = change.negative;
  tenths.size = MulDivRounded(change.size, 1000, before);
  return true;
}

std::string ChangeShare(std::uint64_t before, const Difference& change) {
  Difference tenths;
  if (!ChangeTenths(before, change, tenths)) return "-";
  // The sign is asked of the rounded tenths and not of the change itself: 1 on a base of 10000
  // rounds to 0 tenths.
  return fmt::format("{}{}.{}%", SignOf(tenths), tenths.size / 10, tenths.size % 10);
}

std::string FormatChange(const Difference& change) {
  return fmt::format("{}{}", SignOf(change), change.size);
}

// Writes no plus sign, unlike FormatChange; the chart puts this form in its data attribute.
std::string ChangeNumber(const Difference& change) {
  return fmt::format("{}{}", change.Sign() < 0 ? "-" : "", change.size);
}

std::string FormatChangeMillis(const Difference& micros) {
  // The padding keeps the zeros after the point: 12045 microseconds more is "+12.045".
  return fmt::format("{}{}.{:03}", SignOf(micros), micros.size / 1000, micros.size % 1000);
}

std::string ShortenedText(const std::string& text, std::size_t limit, const char* ellipsis) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the others are counted, and a
    // cut falls between characters. With a limit of 3, "abc" stays whole and "abcd" becomes "abc"
    // plus the ellipsis, which comes on top of the limit.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == limit) {
      return text.substr(0, i) + ellipsis;
    }
  }
  return text;
}

}  // namespace qxtrace
