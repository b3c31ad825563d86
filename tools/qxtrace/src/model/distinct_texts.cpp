#include "model/distinct_texts.h"

namespace qxtrace {

namespace {

constexpr unsigned kRegisterBits = 12;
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

DistinctTexts& DistinctTexts::operator=(const DistinctTexts& other) {
  if (this == &other) return *this;
  hasFirst_ = other.hasFirst_;
  first_ = other.first_;
  more_ = other.more_ != nullptr ? std::make_unique<More>(*other.more_) : nullptr;
  return *this;
}

void DistinctTexts::Add(std::uint64_t hash) {
  if (Estimated()) {
    AddToSketch(more_->sketch, hash);
    return;
  }
  if (!hasFirst_) {
    hasFirst_ = true;
    first_ = hash;
    return;
  }
  if (hash == first_) return;
  if (more_ == nullptr) more_ = std::make_unique<More>();
  AddExact(*more_, hash);
  if (Count() > kExactLimit) ToSketch();
}

void DistinctTexts::AddExact(More& more, std::uint64_t hash) {
  if (hash == 0) {
    more.hasZero = true;
    return;
  }
  if ((more.used + 1) * 2 > more.slots.size()) {
    std::vector<std::uint64_t> old(more.slots.empty() ? 16 : more.slots.size() * 2, 0);
    old.swap(more.slots);
    more.used = 0;
    for (const std::uint64_t kept : old) {
      if (kept != 0) AddExact(more, kept);
    }
  }
  const std::size_t mask = more.slots.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(hash >> 20) & mask;; at = (at + 1) & mask) {
    if (more.slots[at] == hash) return;
    if (more.slots[at] == 0) {
      more.slots[at] = hash;
      ++more.used;
      return;
    }
  }
}

void DistinctTexts::AddToSketch(std::vector<std::uint8_t>& sketch, std::uint64_t hash) {
  // The register from the hash's top bits; its value the rank of the first
  // 1 bit among the others, from 1.
  const std::size_t index = static_cast<std::size_t>(hash >> (64 - kRegisterBits));
  std::uint64_t rest = hash << kRegisterBits;
  std::uint8_t rank = 1;
  while (rank <= 64 - kRegisterBits && (rest >> 63) == 0) {
    rest <<= 1;
    ++rank;
  }
  if (rank > sketch[index]) sketch[index] = rank;
}

void DistinctTexts::ToSketch() {
  if (more_ == nullptr) more_ = std::make_unique<More>();
  std::vector<std::uint8_t> sketch(kRegisters, 0);
  if (hasFirst_) AddToSketch(sketch, first_);
  if (more_->hasZero) AddToSketch(sketch, 0);
  for (const std::uint64_t kept : more_->slots) {
    if (kept != 0) AddToSketch(sketch, kept);
  }
  more_ = std::make_unique<More>();
  more_->sketch = std::move(sketch);
  hasFirst_ = false;
}

void DistinctTexts::Merge(const DistinctTexts& later) {
  if (later.Estimated()) {
    if (!Estimated()) ToSketch();
    std::vector<std::uint8_t>& sketch = more_->sketch;
    for (std::size_t i = 0; i < kRegisters; ++i) {
      if (later.more_->sketch[i] > sketch[i]) sketch[i] = later.more_->sketch[i];
    }
    return;
  }
  if (later.hasFirst_) Add(later.first_);
  if (later.more_ == nullptr) return;
  if (later.more_->hasZero) Add(0);
  for (const std::uint64_t kept : later.more_->slots) {
    if (kept != 0) Add(kept);
  }
}

std::uint64_t DistinctTexts::Count() const {
  if (!Estimated()) {
    std::uint64_t count = hasFirst_ ? 1 : 0;
    if (more_ != nullptr) count += more_->used + (more_->hasZero ? 1 : 0);
    return count;
  }
  std::uint64_t empty = 0;
  // The sum of 2^-register in units of 2^-50: a register past 50 adds
  // nothing a count below 2^50 could show.
  std::uint64_t sum = 0;
  for (const std::uint8_t value : more_->sketch) {
    if (value == 0) ++empty;
    if (value <= 50) sum += std::uint64_t(1) << (50 - value);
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
