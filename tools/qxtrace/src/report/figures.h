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
// Returns `value` as a signed figure, the largest one for a value above it,
// so that the difference of two such figures never overflows.
std::int64_t SignedFigure(std::uint64_t value);
// Returns `part` of `whole` in percent with one decimal, "25.0%", or "-"
// when the whole is 0.
std::string ShareOf(std::uint64_t part, std::uint64_t whole);
// Returns the change as a share of `before` in tenths of a percent, rounded
// half away from zero; false when before is 0.
bool ChangeTenths(std::int64_t before, std::int64_t change, std::int64_t& tenths);
// Returns that share signed, "+24.9%", "-87.8%", "0.0%", or "-" when before is 0.
std::string ChangeShare(std::int64_t before, std::int64_t change);
// Returns signed microseconds as milliseconds: "+1.250", "-0.042", "0.000".
std::string FormatSignedMillis(std::int64_t micros);
// Returns the size of a value, whatever its sign.
std::uint64_t Magnitude(std::int64_t value);
// Returns where a line stands: "120", or "day1.log:120" when the report
// names its files.
std::string FileLine(std::string_view file, std::uint64_t line);
// Returns the first `limit` characters of a UTF-8 text, with `ellipsis`
// after them when the text is longer.
std::string ShortenedText(const std::string& text, std::size_t limit, const char* ellipsis);

}  // namespace qxtrace
