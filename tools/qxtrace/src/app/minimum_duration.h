// The value of --min-ms, read exactly: a request of whole microseconds took
// at least X ms when it took at least X * 1000 rounded up, and a double
// would round 0.0421 to the 42 µs it is not.
#pragma once

#include <cstdint>
#include <string_view>

namespace qxtrace {

// Reads a decimal number of milliseconds, 0 or more (digits with an
// optional point and exponent: "5", "0.0421", "1e-3"), into the fewest
// whole microseconds that are at least that long; one past what 64 bits
// hold is the largest. Returns false for anything else (a sign of a value
// below 0, nan, inf, hexadecimal, blanks).
bool ParseMinimumMillis(std::string_view text, std::uint64_t& micros);

}  // namespace qxtrace
