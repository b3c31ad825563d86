/*
 * Places each block against the end of its own committed pages, and copies blocks for later
 * comparison. A snapshot reads through the regions' pointers, so it must be taken before the
 * arena's Release.
 */
#include "faults/guarded_memory.h"

#include <windows.h>

#include <string.h>

namespace {

const size_t kPage = 4096;

}  // namespace

unsigned char* GuardedArena::Take(size_t size) {
  if (size == 0) size = 1;
  size_t pages = (size + kPage - 1) / kPage;
  // The page after the committed ones is reserved only: touching it faults.
  void* base = VirtualAlloc(0, (pages + 1) * kPage, MEM_RESERVE, PAGE_NOACCESS);
  if (base == 0 || VirtualAlloc(base, pages * kPage, MEM_COMMIT, PAGE_READWRITE) == 0) return 0;
  reservations_.push_back(base);
  // For size 10 one page is committed and the block starts at base + 4086, so the start may be
  // unaligned.
  unsigned char* start = static_cast<unsigned char*>(base) + pages * kPage - size;
  regions_.push_back(Region{start, size});
  return start;  // committed memory comes zeroed
}

char* GuardedArena::Text(const std::string& bytes) {
  unsigned char* text = Take(bytes.size() + 1);
  if (text == 0) return 0;
  memcpy(text, bytes.data(), bytes.size());
  text[bytes.size()] = 0;
  return reinterpret_cast<char*>(text);
}

void GuardedArena::Release() {
  // MEM_RELEASE needs size 0 and the address the reservation returned, hence bases are kept apart
  // from region starts.
  for (void* base : reservations_) VirtualFree(base, 0, MEM_RELEASE);
  reservations_.clear();
  regions_.clear();
}

void RegionSnapshot::Take(const std::vector<GuardedArena::Region>& regions) {
  for (const GuardedArena::Region& region : regions) Take(region);
}

void RegionSnapshot::Take(const GuardedArena::Region& region) {
  regions_.push_back(region);
  copies_.emplace_back(region.start, region.start + region.size);
}
