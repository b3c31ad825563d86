// Statement texts repeat, mostly byte for byte: the cache keeps, for a
// 128-bit hash of a raw text, the statement it was fingerprinted to, so a
// repeated text costs one hash instead of a fingerprint. Direct-mapped and
// of a fixed size, so memory never grows with the input; a slot that is
// taken over only costs a fingerprint again.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qxtrace {

class FingerprintCache {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  FingerprintCache();
  // Returns the statement cached for `text`, or kNone; `hash` receives the
  // text's hash for a later Store.
  std::uint32_t Find(std::string_view text, std::uint64_t hash[2]) const;
  // Caches `statement` for the text of `hash`.
  void Store(const std::uint64_t hash[2], std::uint32_t statement);

 private:
  struct Slot {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint32_t statement = kNone;
  };
  std::vector<Slot> slots_;
};

}  // namespace qxtrace
