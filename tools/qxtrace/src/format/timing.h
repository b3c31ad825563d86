// The timing suffix that ends the line of a timed request: the driver's
// time in milliseconds, " (12.345 MilliSeconds)" with three decimals,
// " (17 MilliSeconds)" from a trace of whole milliseconds, and a negative
// elapsed count (the clock went back) printed unsigned below one
// millisecond, " (0.18446744073709551574 MilliSeconds)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qxtrace {

struct Timing {
  std::uint64_t micros = 0;
  // The negative form: it counts as 0.
  bool negative = false;
};

// Reads a timing suffix at the end of `body` into `timing`. Returns its
// length with the blank before it, or 0 when `body` does not end in one.
std::size_t TimingAtEnd(std::string_view body, Timing& timing);

}  // namespace qxtrace
