// How many distinct texts a fingerprint was sent as, from the hashes of the
// texts: counted exactly up to kExactLimit, and beyond that estimated by a
// HyperLogLog sketch of 4,096 registers (within about 2%), so that a
// statement costs at most 16 KiB however many texts it has. The set and
// the sketch both merge as a union, so the models of pieces of a file give
// the count of the whole; the estimate takes integers only, and so is the
// same figure on every system.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qxtrace {

class DistinctTexts {
 public:
  static constexpr std::uint64_t kExactLimit = 1024;

  DistinctTexts() = default;
  DistinctTexts(const DistinctTexts& other) { *this = other; }
  DistinctTexts& operator=(const DistinctTexts& other);
  DistinctTexts(DistinctTexts&&) = default;
  DistinctTexts& operator=(DistinctTexts&&) = default;

  // Adds the text of hash `hash` (of its whole bytes).
  void Add(std::uint64_t hash);
  // Adds the texts of `later`.
  void Merge(const DistinctTexts& later);
  // Returns the number of distinct texts: exact unless Estimated().
  std::uint64_t Count() const;
  bool Estimated() const { return more_ != nullptr && !more_->sketch.empty(); }

 private:
  // The texts past the first: an open-addressed set of their hashes (0
  // marks a free slot; a hash of 0 is `hasZero`), at most half full, or
  // once past kExactLimit the sketch's registers alone.
  struct More {
    std::vector<std::uint64_t> slots;
    std::uint64_t used = 0;
    bool hasZero = false;
    std::vector<std::uint8_t> sketch;
  };

  void AddExact(More& more, std::uint64_t hash);
  static void AddToSketch(std::vector<std::uint8_t>& sketch, std::uint64_t hash);
  void ToSketch();

  // The first text stands here, so that a statement sent as one text (most
  // are) costs no allocation.
  bool hasFirst_ = false;
  std::uint64_t first_ = 0;
  std::unique_ptr<More> more_;
};

}  // namespace qxtrace
