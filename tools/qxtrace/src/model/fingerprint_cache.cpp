#include "model/fingerprint_cache.h"

#include <xxhash.h>

namespace qxtrace {

namespace {
constexpr std::size_t kSlots = std::size_t(1) << 16;
}

FingerprintCache::FingerprintCache() : slots_(kSlots) {}

std::uint32_t FingerprintCache::Find(std::string_view text, std::uint64_t hash[2]) const {
  const XXH128_hash_t digest = XXH3_128bits(text.data(), text.size());
  hash[0] = digest.low64;
  hash[1] = digest.high64;
  const Slot& slot = slots_[digest.low64 & (kSlots - 1)];
  if (slot.statement != kNone && slot.low == digest.low64 && slot.high == digest.high64) return slot.statement;
  return kNone;
}

void FingerprintCache::Store(const std::uint64_t hash[2], std::uint32_t statement) {
  Slot& slot = slots_[hash[0] & (kSlots - 1)];
  slot.low = hash[0];
  slot.high = hash[1];
  slot.statement = statement;
}

}  // namespace qxtrace
