#include "model/distinct_texts.h"

namespace qxtrace {

namespace {

constexpr unsigned kRegisterBits = DistinctTexts::kRegisterBits;
constexpr std::size_t kRegisters = std::size_t(1) << kRegisterBits;

// Returns log2(x) for x >= 1 in fixed point with 32 fractional bits, by
// integers alone: the whole part from the highest bit, each fractional bit
// by squaring the value brought into [1, 2).
std::uint64_t Log2Fixed(std::uint64_t x) {
  std::uint64_t whole = 0;
  while ((x >> whole) > 1) ++whole;
  // The value in [1, 2) with 31 fractional bits: below 2^32, so its square
  // fits in 64 bits.
  std::uint64_t y = whole >= 31 ? x >> (whole - 31) : x << (31 - whole);
  std::uint64_t result = whole << 32;
  for (int bit = 31; bit >= 0; --bit) {
    y = (y * y) >> 31;
    if (y >= (std::uint64_t(1) << 32)) {
      y >>= 1;
      result |= std::uint64_t(1) << bit;
    }
  }
  return result;
}

}  // namespace

void DistinctTexts::Add(std::uint64_t hash) {
  if (sketch_) {
    AddToSketch(hash);
    return;
  }
  if (!hasFirst_) {
    hasFirst_ = true;
    first_ = hash;
    return;
  }
  if (hash == first_) return;
  AddExact(hash);
  if (Count() > kExactLimit) ToSketch();
}

void DistinctTexts::AddExact(std::uint64_t hash) {
  if (hash == 0) {
    hasZero_ = true;
    return;
  }
  if ((used_ + 1) * 2 > words_.size()) {
    std::vector<std::uint64_t> old(words_.empty() ? 16 : words_.size() * 2, 0);
    old.swap(words_);
    used_ = 0;
    for (const std::uint64_t kept : old) {
      if (kept != 0) AddExact(kept);
    }
  }
  const std::size_t mask = words_.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(hash >> 20) & mask;; at = (at + 1) & mask) {
    if (words_[at] == hash) return;
    if (words_[at] == 0) {
      words_[at] = hash;
      ++used_;
      return;
    }
  }
}

void DistinctTexts::AddToSketch(std::uint64_t hash) {
  // The register from the hash's top bits; its value the rank of the first
  // 1 bit among the others, from 1.
  const std::size_t index = static_cast<std::size_t>(hash >> (64 - kRegisterBits));
  std::uint64_t rest = hash << kRegisterBits;
  std::uint8_t rank = 1;
  while (rank <= 64 - kRegisterBits && (rest >> 63) == 0) {
    rest <<= 1;
    ++rank;
  }
  std::uint8_t& kept = Registers()[index];
  if (rank > kept) kept = rank;
}

void DistinctTexts::ToSketch() {
  std::vector<std::uint64_t> set(kRegisters / 8, 0);
  set.swap(words_);
  sketch_ = true;
  if (hasFirst_) AddToSketch(first_);
  if (hasZero_) AddToSketch(0);
  for (const std::uint64_t kept : set) {
    if (kept != 0) AddToSketch(kept);
  }
  used_ = 0;
  hasFirst_ = false;
  hasZero_ = false;
}

void DistinctTexts::Merge(const DistinctTexts& later) {
  if (later.sketch_) {
    if (!sketch_) ToSketch();
    std::uint8_t* registers = Registers();
    const std::uint8_t* theirs = later.Registers();
    for (std::size_t i = 0; i < kRegisters; ++i) {
      if (theirs[i] > registers[i]) registers[i] = theirs[i];
    }
    return;
  }
  if (later.hasFirst_) Add(later.first_);
  if (later.hasZero_) Add(0);
  for (const std::uint64_t kept : later.words_) {
    if (kept != 0) Add(kept);
  }
}

std::uint64_t DistinctTexts::Count() const {
  if (!sketch_) return (hasFirst_ ? 1 : 0) + used_ + (hasZero_ ? 1 : 0);
  std::uint64_t empty = 0;
  // The sum of 2^-register in units of 2^-50: a register past 50 adds
  // nothing a count below 2^50 could show.
  std::uint64_t sum = 0;
  const std::uint8_t* registers = Registers();
  for (std::size_t i = 0; i < kRegisters; ++i) {
    if (registers[i] == 0) ++empty;
    if (registers[i] <= 50) sum += std::uint64_t(1) << (50 - registers[i]);
  }
  constexpr std::uint64_t m = kRegisters;
  if (empty > 0) {
    // Linear counting, m ln(m / empty), where it is the better estimate:
    // m ln 2 (log2 m - log2 empty), in 32 fractional bits.
    const std::uint64_t log2Ratio = Log2Fixed(m) - Log2Fixed(empty);
    constexpr std::uint64_t kLn2 = 2977044472u;  // round(ln 2 * 2^32)
    const std::uint64_t estimate =
        (((log2Ratio * m) >> 16) * kLn2 + (std::uint64_t(1) << 47)) >> 48;
    if (estimate <= 11500) return estimate;
  }
  // The sketch's own estimate, alpha m^2 over the sum: with the sum in
  // units of 2^-50 and m = 2^12, alpha 2^74 / sum, taken as alpha 2^54 over
  // the sum in units of 2^-30; alpha = 0.7213 / (1 + 1.079 / m).
  constexpr std::uint64_t kAlphaScaled = 12990363622831486ull;  // round(alpha * 2^54)
  const std::uint64_t divisor = sum >> 20;
  return divisor == 0 ? ~std::uint64_t(0) : (kAlphaScaled + divisor / 2) / divisor;
}

}  // namespace qxtrace
