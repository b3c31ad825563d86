// Figures as every report writes them: shares, changes, shortened texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxtrace {

// Returns a * b / c rounded half up, exact for any 64-bit values (the
// product is taken in 128 bits), and the largest value when the quotient
// does not fit; c must not be 0.
std::uint64_t MulDivRounded(std::uint64_t a, std::uint64_t b, std::uint64_t c);
// Returns total / count rounded half up, 0 for no count.
std::uint64_t RoundedMean(std::uint64_t total, std::uint64_t count);
// Returns `part` of `whole` in percent with one decimal, "25.0%", or "-"
// when the whole is 0.
std::string ShareOf(std::uint64_t part, std::uint64_t whole);

// A change of a figure, after minus before: its sign and its size, so that
// the change of any two 64-bit figures is exact (no signed 64-bit value
// holds them all), and a diff writes the figures as the report does.
struct Difference {
  bool negative = false;
  std::uint64_t size = 0;

  bool operator==(const Difference& other) const {
    return negative == other.negative && size == other.size;
  }
  // Returns -1, 0 or 1.
  int Sign() const { return size == 0 ? 0 : negative ? -1 : 1; }
  // Returns it as a signed figure, the largest or smallest one past it.
  std::int64_t Narrowed() const;
};
Difference DifferenceOf(std::uint64_t before, std::uint64_t after);
// Returns the change as a share of `before` in tenths of a percent, rounded
// half away from zero (its size the largest past it); false when before is 0.
bool ChangeTenths(std::uint64_t before, const Difference& change, Difference& tenths);
// Returns that share signed, "+24.9%", "-87.8%", "0.0%", or "-" when before is 0.
std::string ChangeShare(std::uint64_t before, const Difference& change);
// Returns a change signed: "+3", "-2", "0".
std::string FormatChange(const Difference& change);
// Returns it as a page's script reads a number: "-2", "3".
std::string ChangeNumber(const Difference& change);
// Returns a change of microseconds as milliseconds: "+1.250", "-0.042", "0.000".
std::string FormatChangeMillis(const Difference& micros);
// Returns where a line stands: "120", or "day1.log:120" when the report
// names its files.
std::string FileLine(std::string_view file, std::uint64_t line);
// Returns the first `limit` characters of a UTF-8 text, with `ellipsis`
// after them when the text is longer.
std::string ShortenedText(const std::string& text, std::size_t limit, const char* ellipsis);

}  // namespace qxtrace
