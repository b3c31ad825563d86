#include "connection_blocks.h"

#include <windows.h>

#include <string.h>

#include "host_layout.h"
#include "host_records.h"

bool ConnectionBlocks::PlaceAt(uintptr_t address, int count) {
  // VirtualAlloc places a region at a multiple of 64 KiB: take the region
  // that holds the address and as much after it as the blocks need.
  uintptr_t base = address & ~static_cast<uintptr_t>(0xFFFF);
  size_t size = address - base + static_cast<size_t>(count) * kRequestBlockSize;
  void* region =
      VirtualAlloc(reinterpret_cast<void*>(base), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (region != reinterpret_cast<void*>(base)) {
    if (region != 0) VirtualFree(region, 0, MEM_RELEASE);
    return false;
  }
  fixedFirst_ = reinterpret_cast<unsigned char*>(address);
  fixedRoom_ = count;
  return true;
}

unsigned char* ConnectionBlocks::BlockOf(const std::string& name) {
  auto found = blocks_.find(name);
  if (found != blocks_.end()) return found->second;
  unsigned char* block;
  if (fixedFirst_ != 0) {
    int index = static_cast<int>(blocks_.size());
    if (index >= fixedRoom_) return 0;
    block = fixedFirst_ + index * kRequestBlockSize;
  } else {
    heapBlocks_.emplace_back(kRequestBlockSize, 0);
    block = heapBlocks_.back().data();
  }
  // Each connection's host heap is its own.
  uint32_t heap = 0x5EED0001u + static_cast<uint32_t>(blocks_.size());
  PutInt(block, BlockField::HostHeap, static_cast<int32_t>(heap));
  blocks_[name] = block;
  return block;
}
