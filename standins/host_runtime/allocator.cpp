// The host allocator and the host heaps. Every block is counted, filled with
// a pattern and followed by guard bytes, so that tests see leaks, double or
// foreign frees and writes past the end of a block.

#include <string.h>

#include <unordered_map>

#include "stand_in.h"

namespace {

// Written straight after the bytes the caller asked for, and compared when the block is given
// back.
const unsigned char kGuard[8] = {0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD};

// `size` is the caller's size, without the guard, and so also the offset of the guard bytes.
// `heap` is 0 for blocks of the plain allocator.
struct Block {
  uint32_t size;
  uint32_t heap;
};

struct FaultPlan {
  int countdown;  // calls until the failing one; 0 when none is planned
  bool andLater;
  bool failing;  // the planned call came and later calls fail too
};

// The allocator and the heaps each have their own pool, so faults and counts of one do not touch
// the other. `live` is created by the first successful allocation.
struct Pool {
  std::unordered_map<void*, Block>* live;
  FaultPlan faults;
  int allocations, frees, failed, badFrees, overruns;
};

Pool allocator = {};
Pool heaps = {};

// Counts down one per call. With a countdown of 3 the first two calls leave 2 and 1 and succeed,
// the third reaches 0 and fails; `failing` then keeps later calls failing if that was asked for,
// else the plan is spent.
bool ShouldFail(FaultPlan& plan) {
  if (plan.failing) return true;
  if (plan.countdown == 0) return false;
  if (--plan.countdown > 0) return false;
  plan.failing = plan.andLater;
  return true;
}

void* TakeBlock(Pool& pool, uint32_t size, uint32_t heap) {
  StandInLock guard;
  if (ShouldFail(pool.faults)) {
    ++pool.failed;
    return 0;
  }
  unsigned char* block =
      static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, size + sizeof kGuard));
  if (block == 0) return 0;
  // A non-zero fill makes code that relies on fresh memory being zero show itself.
  memset(block, 0xCD, size);
  memcpy(block + size, kGuard, sizeof kGuard);
  if (pool.live == 0) pool.live = new std::unordered_map<void*, Block>();
  (*pool.live)[block] = Block{size, heap};
  ++pool.allocations;
  return block;
}

// The block is looked up before its memory is touched, so a foreign or already freed pointer is
// only counted. A block given back to the wrong heap stays live and outstanding.
void GiveBack(Pool& pool, void* block, uint32_t heap, bool checkHeap) {
  StandInLock guard;
  if (block == 0 || pool.live == 0) {
    ++pool.badFrees;
    return;
  }
  auto found = pool.live->find(block);
  if (found == pool.live->end() || (checkHeap && found->second.heap != heap)) {
    ++pool.badFrees;
    return;
  }
  unsigned char* bytes = static_cast<unsigned char*>(block);
  uint32_t size = found->second.size;
  // An overrun is noticed only here, so one in a block that is still live is not in the count yet.
  if (memcmp(bytes + size, kGuard, sizeof kGuard) != 0) ++pool.overruns;
  memset(bytes, 0xDD, size);
  pool.live->erase(found);
  ++pool.frees;
  HeapFree(GetProcessHeap(), 0, block);
}

// Replaces any earlier plan, also one that is already failing; an `nth` of 0 or less leaves none.
void PlanFaults(Pool& pool, int nth, int andLater) {
  StandInLock guard;
  pool.faults.countdown = nth > 0 ? nth : 0;
  pool.faults.andLater = andLater != 0;
  pool.faults.failing = false;
}

int Outstanding(const Pool& pool) {
  return pool.live != 0 ? static_cast<int>(pool.live->size()) : 0;
}

}  // namespace

// Drops the planned failures only; the counters and the table of live blocks stay.
void ResetAllocatorFaults() {
  allocator.faults = FaultPlan{};
  heaps.faults = FaultPlan{};
}

extern "C" void* __cdecl StandInAllocate(uint32_t size) {
  void* block = TakeBlock(allocator, size, 0);
  uint32_t args[1] = {size};
  // Logged after the attempt, so a failed allocation appears with result 0.
  LogCall(kHostAllocate, args, 1, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)));
  return block;
}

extern "C" void __cdecl StandInFree(void* block) {
  uint32_t args[1] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block))};
  // Logged while the block is still live, before its address can be handed out again.
  LogCall(kHostFree, args, 1, 0);
  GiveBack(allocator, block, 0, false);
}

extern "C" void* WINAPI StandInHeapAllocate(uint32_t heap, uint32_t size, uint32_t flags) {
  void* block = TakeBlock(heaps, size, heap);
  uint32_t args[3] = {heap, size, flags};
  LogCall(kHostHeapAllocate, args, 3, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)));
  return block;
}

extern "C" void WINAPI StandInHeapFree(uint32_t heap, void* block) {
  uint32_t args[2] = {heap, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block))};
  LogCall(kHostHeapFree, args, 2, 0);
  // Unlike StandInFree, this checks the heap handle against the one the block was taken from.
  GiveBack(heaps, block, heap, true);
}

extern "C" void QxvmStubFailAllocations(int nth, int andLater) {
  PlanFaults(allocator, nth, andLater);
}

extern "C" void QxvmStubFailHeapAllocations(int nth, int andLater) {
  PlanFaults(heaps, nth, andLater);
}

extern "C" void QxvmStubGetBalance(HostBalance* balance) {
  StandInLock guard;
  balance->allocations = allocator.allocations;
  balance->frees = allocator.frees;
  balance->outstanding = Outstanding(allocator);
  balance->failedAllocations = allocator.failed;
  balance->badFrees = allocator.badFrees;
  balance->overruns = allocator.overruns;
  balance->heapAllocations = heaps.allocations;
  balance->heapFrees = heaps.frees;
  balance->heapOutstanding = Outstanding(heaps);
  balance->failedHeapAllocations = heaps.failed;
  balance->heapBadFrees = heaps.badFrees;
  balance->heapOverruns = heaps.overruns;
}
