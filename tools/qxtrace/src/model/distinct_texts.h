// How many distinct texts a fingerprint was sent as, told apart by hashes
// (the model's: of the literal values each text holds): counted exactly up
// to kExactLimit, and beyond that estimated by a HyperLogLog sketch of
// 4,096 registers (within about 2%), so that a statement costs at most
// 4 KiB however many texts it has. The set and
// the sketch both merge as a union, so the models of pieces of a file give
// the count of the whole; the estimate takes integers only, and so is the
// same figure on every system.
#pragma once

#include <cstdint>
#include <vector>

namespace qxtrace {

class DistinctTexts {
 public:
  static constexpr std::uint64_t kExactLimit = 256;
  // The sketch has 2^kRegisterBits registers.
  static constexpr unsigned kRegisterBits = 12;

  // Adds the text of hash `hash` (of its whole bytes).
  void Add(std::uint64_t hash);
  // Asks the processor for the memory that Add(hash) will touch: a run's
  // text is known when it opens and added when it ends, and the sets of a
  // few hundred statements do not stay in its cache.
  void Prefetch(std::uint64_t hash) const {
#if defined(__GNUC__)
    if (sketch_) {
      __builtin_prefetch(Registers() + (hash >> (64 - kRegisterBits)));
    } else if (!words_.empty()) {
      __builtin_prefetch(&words_[static_cast<std::size_t>(hash >> 20) & (words_.size() - 1)]);
    }
#else
    (void)hash;
#endif
  }
  // Adds the texts of `later`.
  void Merge(const DistinctTexts& later);
  // Returns the number of distinct texts: exact unless Estimated().
  std::uint64_t Count() const;
  bool Estimated() const { return sketch_; }

 private:
  void AddExact(std::uint64_t hash);
  void AddToSketch(std::uint64_t hash);
  void ToSketch();
  std::uint8_t* Registers() { return reinterpret_cast<std::uint8_t*>(words_.data()); }
  const std::uint8_t* Registers() const {
    return reinterpret_cast<const std::uint8_t*>(words_.data());
  }

  // The first text stands here, so that a statement sent as one text (most
  // are) costs no allocation.
  std::uint64_t first_ = 0;
  // The others, exact: an open-addressed set of their hashes (0 marks a
  // free slot; a hash of 0 is `hasZero_`), at most half full. Past
  // kExactLimit: the sketch's one-byte registers instead, eight a word.
  std::vector<std::uint64_t> words_;
  std::uint32_t used_ = 0;
  bool hasFirst_ = false;
  bool hasZero_ = false;
  bool sketch_ = false;
};

}  // namespace qxtrace
