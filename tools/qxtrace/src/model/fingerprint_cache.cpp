/*
 * Looks a raw text up by its hash in a direct-mapped table; after a miss, the key that Find filled
 * in tells Store which slot to take over.
 */
#include "model/fingerprint_cache.h"

#include <xxhash.h>

namespace qxtrace {

std::uint32_t FingerprintCache::Find(std::string_view text, Key& key,
                                     std::uint64_t& literals) {
  if (resting_ > 0) {
    --resting_;
    key.looked = false;
    return kNone;
  }
  const XXH128_hash_t digest = XXH3_128bits(text.data(), text.size());
  key.low = digest.low64;
  key.high = digest.high64;
  key.looked = true;
  std::uint32_t statement = kNone;
  if (!slots_.empty()) {
    const Slot& slot = slots_[digest.low64 & mask_];
    // Comparing the generation is what makes Clear work, as old slots keep their contents.
    if (slot.generation == generation_ && slot.low == digest.low64 &&
        slot.high == digest.high64) {
      statement = slot.statement;
      literals = slot.literals;
    }
  }
  if (statement != kNone) ++found_;
  if (++looked_ == kTrial) {
    // With 127 finds or fewer among 512 texts, the next 8192 calls return kNone without hashing.
    if (found_ < kTrial / 4) resting_ = kRest;
    looked_ = 0;
    found_ = 0;
  }
  return statement;
}

void FingerprintCache::Store(const Key& key, std::uint32_t statement, std::uint64_t literals) {
  if (!key.looked) return;
  if (slots_.empty()) slots_.resize(mask_ + 1);
  Slot& slot = slots_[key.low & mask_];
  slot.low = key.low;
  slot.high = key.high;
  slot.literals = literals;
  slot.statement = statement;
  slot.generation = generation_;
}

}  // namespace qxtrace
