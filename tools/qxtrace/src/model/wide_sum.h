// A sum of signed 64-bit values that no count of them can carry past:
// 128 bits, kept as two 64-bit halves with the carry between them (the
// 32-bit Windows build has no 128-bit integer). It is exact, so the sums of
// pieces of a file add up to the sum of the whole in any grouping, as a
// sum that stops at a limit does not once values of both signs meet there;
// a report narrows it to 64 bits only where it writes it.
#pragma once

#include <cstdint>
#include <limits>

namespace qxtrace {

class WideSum {
 public:
  void Add(std::int64_t value) {
    // The value widened: its high half all ones when it is below 0.
    AddHalves(static_cast<std::uint64_t>(value), value < 0 ? ~std::uint64_t(0) : 0);
  }
  void Add(const WideSum& other) { AddHalves(other.low_, other.high_); }

  bool operator==(const WideSum& other) const { return low_ == other.low_ && high_ == other.high_; }

  // The sum, or the largest or smallest 64-bit value past it.
  std::int64_t Narrowed() const {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const bool lowIsNegative = (low_ >> 63) != 0;
    // It fits when the high half is the low half's sign, extended.
    if (high_ == (lowIsNegative ? ~std::uint64_t(0) : 0)) {
      return lowIsNegative ? -static_cast<std::int64_t>(~low_) - 1
                           : static_cast<std::int64_t>(low_);
    }
    return (high_ >> 63) != 0 ? kMin : kMax;
  }

 private:
  // Two's complement over both halves; unsigned, so that no step overflows.
  void AddHalves(std::uint64_t low, std::uint64_t high) {
    const std::uint64_t before = low_;
    low_ += low;
    high_ += high + (low_ < before ? 1 : 0);
  }

  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
};

}  // namespace qxtrace
