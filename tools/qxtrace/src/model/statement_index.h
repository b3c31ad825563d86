// Finds a statement by its fingerprint's hash: the ids of the statements in
// an open-addressed table, whose keys stay in the statements themselves.
// Four bytes a slot, at most half the slots taken: a statement costs the
// index about eight bytes, where a map of its text would cost its text again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qxtrace {

class StatementIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // Returns the id, among those with `hash`, that `same(id)` accepts, or kNone.
  template <typename Same>
  std::uint32_t Find(std::uint64_t hash, const Same& same) const {
    if (slots_.empty()) return kNone;
    for (std::size_t at = Start(hash);; at = (at + 1) & mask_) {
      const std::uint32_t id = slots_[at];
      if (id == kNone) return kNone;
      if (same(id)) return id;
    }
  }
  // Makes room for one more id, so that Add cannot fail; `hashOf(id)`
  // returns the hash of an id already added.
  template <typename HashOf>
  void Reserve(const HashOf& hashOf) {
    if ((count_ + 1) * 2 <= slots_.size()) return;
    std::vector<std::uint32_t> old(slots_.empty() ? 1024 : slots_.size() * 2, kNone);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const std::uint32_t id : old) {
      if (id != kNone) Place(hashOf(id), id);
    }
  }
  // Adds `id`, whose statement has `hash`, after Reserve.
  void Add(std::uint64_t hash, std::uint32_t id) {
    Place(hash, id);
    ++count_;
  }
  // Forgets every id and frees the table.
  void Release() {
    std::vector<std::uint32_t>().swap(slots_);
    count_ = 0;
  }

 private:
  std::size_t Start(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash ^ (hash >> 32)) & mask_;
  }
  void Place(std::uint64_t hash, std::uint32_t id) {
    std::size_t at = Start(hash);
    while (slots_[at] != kNone) at = (at + 1) & mask_;
    slots_[at] = id;
  }

  std::vector<std::uint32_t> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace qxtrace
