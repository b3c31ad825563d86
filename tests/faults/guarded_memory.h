#pragma once
// Host records and texts placed so that reading one byte past their end
// faults: each ends at the last byte of its own committed pages, and the
// page after it is never committed. A read past a text's terminator, or past
// the last field of a record, then ends the program at once.
//
// Used on one thread. Everything taken lives until Release or destruction.

#include <stddef.h>

#include <string>
#include <vector>

class GuardedArena {
 public:
  GuardedArena() = default;
  ~GuardedArena() { Release(); }
  GuardedArena(const GuardedArena&) = delete;
  GuardedArena& operator=(const GuardedArena&) = delete;

  struct Region {
    unsigned char* start;
    size_t size;
  };

  // `size` zeroed bytes (at least 1) with nothing readable after them.
  unsigned char* Take(size_t size);
  // A copy of `bytes` with its terminator as the last readable byte.
  char* Text(const std::string& bytes);

  // Everything taken so far, oldest first.
  const std::vector<Region>& Regions() const { return regions_; }

  void Release();

 private:
  std::vector<void*> reservations_;
  std::vector<Region> regions_;
};

// Copies of regions, to tell afterwards which bytes changed.
class RegionSnapshot {
 public:
  void Take(const std::vector<GuardedArena::Region>& regions);
  void Take(const GuardedArena::Region& region);
  size_t Count() const { return copies_.size(); }
  const GuardedArena::Region& RegionAt(size_t i) const { return regions_[i]; }
  const std::vector<unsigned char>& CopyAt(size_t i) const { return copies_[i]; }

 private:
  std::vector<GuardedArena::Region> regions_;
  std::vector<std::vector<unsigned char>> copies_;
};
