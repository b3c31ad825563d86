// Statement texts repeat, mostly byte for byte: the cache keeps, for a
// 128-bit hash of a raw text, the statement it was fingerprinted to and the
// hash of its literal values, so a repeated text costs one hash instead of
// a fingerprint. Direct-mapped and of a fixed size that stays in the
// processor's second-level cache, so memory never grows with the input; a
// slot that is taken over only costs a fingerprint again. Its room is made
// at the first Store, and Clear forgets everything at once, so that the
// models of a thread's pieces of a file can use one cache after the other.
//
// Where texts rarely repeat (each run of a statement with its own
// literals), looking costs a slot out of the processor's cache for every
// text and saves nothing: the cache then rests, hashing no text, and only
// looks again now and then. What it finds never depends on that, only how
// fast.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qxtrace {

class FingerprintCache {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // What Find learnt of a text, for a later Store.
  struct Key {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool looked = false;  // false while the cache rests: Store keeps nothing
  };

  // A cache of 2^slotBits slots.
  explicit FingerprintCache(unsigned slotBits = 14)
      : slots_(0), mask_((std::size_t(1) << slotBits) - 1) {}
  // Returns the statement cached for `text`, or kNone; with a statement,
  // `literals` receives the hash of its literal values, and `key` what a
  // later Store needs.
  std::uint32_t Find(std::string_view text, Key& key, std::uint64_t& literals);
  // Caches `statement` and `literals` for the text Find gave `key`.
  void Store(const Key& key, std::uint32_t statement, std::uint64_t literals);
  // Forgets every statement cached.
  void Clear() { ++generation_; }

 private:
  // Looks for kTrial texts; when fewer than a quarter of them were found,
  // rests for the next kRest.
  static constexpr std::uint32_t kTrial = 512;
  static constexpr std::uint32_t kRest = 16 * kTrial;

  struct Slot {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint64_t literals = 0;
    std::uint32_t statement = kNone;
    std::uint32_t generation = 0;  // the slot holds a statement of that generation
  };
  std::vector<Slot> slots_;
  std::size_t mask_;
  std::uint32_t generation_ = 1;
  std::uint32_t looked_ = 0;  // in this trial
  std::uint32_t found_ = 0;
  std::uint32_t resting_ = 0;  // texts left to pass by
};

}  // namespace qxtrace
