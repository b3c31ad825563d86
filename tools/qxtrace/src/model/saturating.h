// Sums that stop at the largest (or smallest) value they can hold rather
// than wrap: a trace may hold timings and row counts whose sum no 64-bit
// integer holds, and a wrong sum is worse than one that says "at least".
#pragma once

#include <cstdint>
#include <limits>

namespace qxtrace {

// Adds `value` to `sum`, stopping at the largest value.
inline void AddSaturating(std::uint64_t& sum, std::uint64_t value) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  sum = value > kMax - sum ? kMax : sum + value;
}

inline void AddSaturating(std::uint32_t& sum, std::uint64_t value) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  sum = value > std::uint64_t(kMax - sum) ? kMax : static_cast<std::uint32_t>(sum + value);
}

// Adds `value` to `sum`, stopping at the largest or the smallest value.
inline void AddSaturating(std::int64_t& sum, std::int64_t value) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (value > 0 && sum > kMax - value)
    sum = kMax;
  else if (value < 0 && sum < kMin - value)
    sum = kMin;
  else
    sum += value;
}

}  // namespace qxtrace
