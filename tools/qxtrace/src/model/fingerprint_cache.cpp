#include "model/fingerprint_cache.h"

#include <xxhash.h>

namespace qxtrace {

std::uint32_t FingerprintCache::Find(std::string_view text, std::uint64_t hash[2]) const {
  const XXH128_hash_t digest = XXH3_128bits(text.data(), text.size());
  hash[0] = digest.low64;
  hash[1] = digest.high64;
  if (slots_.empty()) return kNone;
  const Slot& slot = slots_[digest.low64 & mask_];
  if (slot.generation == generation_ && slot.low == digest.low64 && slot.high == digest.high64)
    return slot.statement;
  return kNone;
}

void FingerprintCache::Store(const std::uint64_t hash[2], std::uint32_t statement) {
  if (slots_.empty()) slots_.resize(mask_ + 1);
  Slot& slot = slots_[hash[0] & mask_];
  slot.low = hash[0];
  slot.high = hash[1];
  slot.statement = statement;
  slot.generation = generation_;
}

}  // namespace qxtrace
