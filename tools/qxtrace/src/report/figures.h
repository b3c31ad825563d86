// Figures as every report writes them: shares, changes, shortened texts.
#pragma once

#include <cstdint>
#include <string>

namespace qxtrace {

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
// Returns the first `limit` characters of a UTF-8 text, with `ellipsis`
// after them when the text is longer.
std::string ShortenedText(const std::string& text, std::size_t limit, const char* ellipsis);

}  // namespace qxtrace
