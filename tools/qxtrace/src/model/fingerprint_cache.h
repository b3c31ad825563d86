// Statement texts repeat, mostly byte for byte: the cache keeps, for a
// 128-bit hash of a raw text, the statement it was fingerprinted to, so a
// repeated text costs one hash instead of a fingerprint. Direct-mapped and
// of a fixed size, so memory never grows with the input; a slot that is
// taken over only costs a fingerprint again. Its room is made at the first
// Store, and Clear forgets everything at once, so that the models of a
// thread's pieces of a file can use one cache after the other.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qxtrace {

class FingerprintCache {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // A cache of 2^slotBits slots.
  explicit FingerprintCache(unsigned slotBits = 16)
      : slots_(0), mask_((std::size_t(1) << slotBits) - 1) {}
  // Returns the statement cached for `text`, or kNone; `hash` receives the
  // text's hash for a later Store.
  std::uint32_t Find(std::string_view text, std::uint64_t hash[2]) const;
  // Caches `statement` for the text of `hash`.
  void Store(const std::uint64_t hash[2], std::uint32_t statement);
  // Forgets every statement cached.
  void Clear() { ++generation_; }

 private:
  struct Slot {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint32_t statement = kNone;
    std::uint32_t generation = 0;  // the slot holds a statement of that generation
  };
  std::vector<Slot> slots_;
  std::size_t mask_;
  std::uint32_t generation_ = 1;
};

}  // namespace qxtrace
