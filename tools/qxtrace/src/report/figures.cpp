/*
 * Does the arithmetic and formatting behind the figures in the reports. Shares and means go
 * through MulDivRounded, which works in integers, so large totals lose no precision as they would
 * in a double. Signed changes are split into a sign and a magnitude, rounded as unsigned values,
 * and given their sign again at the end. Results too large for their type are capped, not wrapped.
 */
#include "report/figures.h"

#include <fmt/format.h>
#include <limits>

namespace qxtrace {

std::uint64_t MulDivRounded(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  // a * b in two 64-bit halves, from 32-bit pieces: no 128-bit type on
  // every compiler this builds with.
  const std::uint64_t aLow = a & 0xFFFFFFFFu;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu;
  const std::uint64_t bHigh = b >> 32;
  std::uint64_t low = aLow * bLow;
  std::uint64_t high = aHigh * bHigh;
  // Each cross product weighs 2^32, so its lower half lands in the top of `low` and its upper half
  // in `high`. A sum smaller than `low` has wrapped and owes a carry.
  for (const std::uint64_t middle : {aHigh * bLow, aLow * bHigh}) {
    const std::uint64_t sum = low + (middle << 32);
    high += (middle >> 32) + (sum < low ? 1 : 0);
    low = sum;
  }
  // Adding half the divisor first turns the truncating division into rounding: 5 / 2 becomes (5 +
  // 1) / 2 = 3.
  const std::uint64_t rounded = low + c / 2;
  high += rounded < low ? 1 : 0;
  low = rounded;
  // The quotient fits in 64 bits exactly when the upper half is below the divisor.
  if (high >= c) return std::numeric_limits<std::uint64_t>::max();
  // Long division, one bit at a time; the remainder stays below c.
  std::uint64_t quotient = 0;
  std::uint64_t remainder = high;
  for (int bit = 63; bit >= 0; --bit) {
    // The bit shifted out means the true remainder needs 65 bits and so exceeds c; the wrapping
    // subtraction still gives the right result.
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

std::int64_t SignedFigure(std::uint64_t value) {
  constexpr std::uint64_t kMax =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(value > kMax ? kMax : value);
}

std::string FileLine(std::string_view file, std::uint64_t line) {
  return file.empty() ? fmt::format("{}", line) : fmt::format("{}:{}", file, line);
}

std::string ShareOf(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "-";
  // 1 of 8 gives 125 tenths, written "12.5%".
  const std::uint64_t tenths = MulDivRounded(part, 1000, whole);
  return fmt::format("{}.{}%", tenths / 10, tenths % 10);
}

std::uint64_t Magnitude(std::int64_t value) {
  // Adding 1 before negating keeps the smallest int64 value from overflowing; -5 goes through 4 to
  // 5.
  return value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1
                   : static_cast<std::uint64_t>(value);
}

bool ChangeTenths(std::int64_t before, std::int64_t change, std::int64_t& tenths) {
  if (before <= 0) return false;
  const std::uint64_t whole = static_cast<std::uint64_t>(before);
  // Rounding the magnitude makes halves go away from zero on both sides: -100 on 800 gives 125,
  // then -125.
  const std::int64_t rounded = SignedFigure(MulDivRounded(Magnitude(change), 1000, whole));
  tenths = change < 0 ? -rounded : rounded;
  return true;
}

std::string ChangeShare(std::int64_t before, std::int64_t change) {
  std::int64_t tenths = 0;
  if (!ChangeTenths(before, change, tenths)) return "-";
  const std::uint64_t size = Magnitude(tenths);
  // The sign follows the rounded tenths, so a change of 1 on 10000 reads "0.0%" with no sign.
  return fmt::format("{}{}.{}%", tenths > 0 ? "+" : tenths < 0 ? "-" : "", size / 10, size % 10);
}

std::string FormatSignedMillis(std::int64_t micros) {
  const std::uint64_t size = Magnitude(micros);
  return fmt::format("{}{}.{:03}",
                     micros > 0   ? "+"
                     : micros < 0 ? "-"
                                  : "",
                     size / 1000, size % 1000);
}

std::string ShortenedText(const std::string& text, std::size_t limit, const char* ellipsis) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut never splits
    // one. A text of exactly `limit` characters comes back whole.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == limit) {
      return text.substr(0, i) + ellipsis;
    }
  }
  return text;
}

}  // namespace qxtrace
