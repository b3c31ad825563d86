// The structural pass of the line reader: one pass over a block of bytes,
// sixty-four at a time with SSE2 (or AVX2 where the processor has it),
// that finds every line end (LF) and tells of each line whether it holds a
// byte of 0x80 or above (only those lines need the code page). The reader
// then takes its lines from the index, with no search a line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qxtrace {

class StructuralIndex {
 public:
  // Set in an entry whose line holds a byte of 0x80 or above.
  static constexpr std::uint32_t kHighBytes = 0x80000000u;
  // The largest offset an entry holds.
  static constexpr std::uint32_t kLargestOffset = kHighBytes - 1;

  // Indexes `size` bytes that follow those indexed before (the bytes of
  // one line may come in several blocks), the first at offset `base`:
  // writes to `ends` one entry for each LF, in order, its offset with
  // kHighBytes when its line holds a high byte, and returns their number
  // (at most `size`; base + size must not pass kLargestOffset). `ends` has
  // room for `size` entries: those past the number returned may be written.
  std::size_t Index(const char* bytes, std::size_t size, std::uint32_t base, std::uint32_t* ends);
  // Returns true when the bytes after the last LF indexed hold a high byte.
  bool PendingHighBytes() const { return pendingHigh_; }
  // Starts again at a line's start, with nothing indexed before.
  void Reset() { pendingHigh_ = false; }

  // The vector unit the pass uses on this processor: "avx2", "sse2" or
  // "portable".
  static const char* Unit();
  // Indexes as Index, with the portable code only: what the vector
  // units must give, byte for byte.
  std::size_t IndexPortably(const char* bytes, std::size_t size, std::uint32_t base,
                            std::uint32_t* ends);

 private:
  bool pendingHigh_ = false;  // a high byte since the last LF
};

}  // namespace qxtrace
