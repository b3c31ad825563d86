#include "input/structural_index.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QX_INDEX_SSE2 1
#include <emmintrin.h>
#endif
// AVX2 through the compiler's per-function targets, chosen at run time. Not
// on Windows: GCC there does not align the stack for spills of 32-byte
// registers.
#if defined(QX_INDEX_SSE2) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define QX_INDEX_AVX2 1
#include <immintrin.h>
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace qxtrace {

namespace {

constexpr std::size_t kBlock = 64;

// What a block of 64 bytes holds: a bit for each byte, the first byte's
// the lowest.
struct BlockBits {
  std::uint64_t lineEnds;
  std::uint64_t high;
};

inline unsigned LowestBit(std::uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_ctzll(bits));
#elif defined(_MSC_VER) && defined(_M_X64)
  unsigned long at;
  _BitScanForward64(&at, bits);
  return static_cast<unsigned>(at);
#elif defined(_MSC_VER)
  unsigned long at;
  if (_BitScanForward(&at, static_cast<unsigned long>(bits))) return static_cast<unsigned>(at);
  _BitScanForward(&at, static_cast<unsigned long>(bits >> 32));
  return static_cast<unsigned>(at) + 32;
#else
  unsigned at = 0;
  while ((bits & 1) == 0) {
    bits >>= 1;
    ++at;
  }
  return at;
#endif
}

// The number of bits set, without a table or a call.
inline unsigned BitCount(std::uint64_t bits) {
  bits = bits - ((bits >> 1) & 0x5555555555555555u);
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<unsigned>((bits * 0x0101010101010101u) >> 56);
}

BlockBits PortableBits(const unsigned char* bytes, std::size_t size) {
  BlockBits bits{0, 0};
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\n') bits.lineEnds |= std::uint64_t(1) << i;
    if (bytes[i] >= 0x80) bits.high |= std::uint64_t(1) << i;
  }
  return bits;
}

// Writes an entry for each line end of a block whose first byte is at
// `base`. Most blocks hold no high byte, and their lines need no look at
// the high bits. A full block may write four entries whatever it holds:
// the entries before it are at most the bytes before it, so the room of
// one entry a byte that Index asks for always holds four more.
inline std::size_t Flatten(BlockBits bits, std::uint32_t base, std::uint32_t* ends,
                           bool& pendingHigh, bool fullBlock) {
  std::uint64_t lineEnds = bits.lineEnds;
  std::size_t count = 0;
  if (bits.high == 0 && !pendingHigh && fullBlock) {
    // Four entries at once (those past the block's line ends are written
    // over later, or never read): a branch on the number of line ends
    // would be mispredicted about every other block. The top bit stands in
    // for none, so that the lowest bit is always defined.
    constexpr std::uint64_t kTop = std::uint64_t(1) << 63;
    const unsigned found = BitCount(lineEnds);
    for (int i = 0; i < 4; ++i) {
      ends[i] = base + LowestBit(lineEnds | kTop);
      lineEnds &= lineEnds - 1;
    }
    for (count = 4; lineEnds != 0; ++count) {
      ends[count] = base + LowestBit(lineEnds);
      lineEnds &= lineEnds - 1;
    }
    return found;
  }
  std::uint64_t high = bits.high;
  while (lineEnds != 0) {
    // The bits up to and including the lowest line end: its line's part
    // in this block.
    const std::uint64_t line = lineEnds ^ (lineEnds - 1);
    const bool lineHigh = pendingHigh || (high & line) != 0;
    ends[count++] = (base + LowestBit(lineEnds)) | (lineHigh ? StructuralIndex::kHighBytes : 0);
    high &= ~line;
    pendingHigh = false;
    lineEnds &= lineEnds - 1;
  }
  pendingHigh = pendingHigh || high != 0;
  return count;
}

std::size_t IndexTail(const unsigned char* bytes, std::size_t size, std::uint32_t base,
                      std::uint32_t* ends, bool& pendingHigh) {
  return size > 0 ? Flatten(PortableBits(bytes, size), base, ends, pendingHigh, false) : 0;
}

std::size_t IndexPortable(const unsigned char* bytes, std::size_t size, std::uint32_t base,
                          std::uint32_t* ends, bool& pendingHigh) {
  std::size_t count = 0;
  std::size_t at = 0;
  for (; size - at >= kBlock; at += kBlock) {
    count += Flatten(PortableBits(bytes + at, kBlock), base + static_cast<std::uint32_t>(at),
                     ends + count, pendingHigh, true);
  }
  return count + IndexTail(bytes + at, size - at, base + static_cast<std::uint32_t>(at),
                           ends + count, pendingHigh);
}

#ifdef QX_INDEX_SSE2
std::size_t IndexSse2(const unsigned char* bytes, std::size_t size, std::uint32_t base,
                      std::uint32_t* ends, bool& pendingHigh) {
  const __m128i lineEnd = _mm_set1_epi8('\n');
  std::size_t count = 0;
  std::size_t at = 0;
  for (; size - at >= kBlock; at += kBlock) {
    BlockBits bits{0, 0};
    for (int part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16 * part));
      const auto shift = 16 * part;
      bits.lineEnds |=
          std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lineEnd))))
          << shift;
      // A byte's top bit, which marks 0x80 and above, is what movemask takes.
      bits.high |= std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(v))) << shift;
    }
    count += Flatten(bits, base + static_cast<std::uint32_t>(at), ends + count, pendingHigh, true);
  }
  return count + IndexTail(bytes + at, size - at, base + static_cast<std::uint32_t>(at),
                           ends + count, pendingHigh);
}
#endif

#ifdef QX_INDEX_AVX2
__attribute__((target("avx2"))) std::size_t IndexAvx2(const unsigned char* bytes, std::size_t size,
                                                      std::uint32_t base, std::uint32_t* ends,
                                                      bool& pendingHigh) {
  const __m256i lineEnd = _mm256_set1_epi8('\n');
  std::size_t count = 0;
  std::size_t at = 0;
  for (; size - at >= kBlock; at += kBlock) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    const __m256i upper = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32));
    BlockBits bits;
    bits.lineEnds =
        std::uint64_t(
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lineEnd)))) |
        std::uint64_t(
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(upper, lineEnd))))
            << 32;
    bits.high = std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
                std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(upper))) << 32;
    count += Flatten(bits, base + static_cast<std::uint32_t>(at), ends + count, pendingHigh, true);
  }
  return count + IndexTail(bytes + at, size - at, base + static_cast<std::uint32_t>(at),
                           ends + count, pendingHigh);
}
#endif

using IndexFunction = std::size_t (*)(const unsigned char*, std::size_t, std::uint32_t,
                                      std::uint32_t*, bool&);

struct Choice {
  IndexFunction index;
  const char* unit;
};

Choice Choose() {
#ifdef QX_INDEX_AVX2
  if (__builtin_cpu_supports("avx2")) return {IndexAvx2, "avx2"};
#endif
#ifdef QX_INDEX_SSE2
  return {IndexSse2, "sse2"};
#else
  return {IndexPortable, "portable"};
#endif
}

const Choice& Chosen() {
  static const Choice choice = Choose();
  return choice;
}

}  // namespace

std::size_t StructuralIndex::Index(const char* bytes, std::size_t size, std::uint32_t base,
                                   std::uint32_t* ends) {
  return Chosen().index(reinterpret_cast<const unsigned char*>(bytes), size, base, ends,
                        pendingHigh_);
}

std::size_t StructuralIndex::IndexPortably(const char* bytes, std::size_t size, std::uint32_t base,
                                           std::uint32_t* ends) {
  return IndexPortable(reinterpret_cast<const unsigned char*>(bytes), size, base, ends,
                       pendingHigh_);
}

const char* StructuralIndex::Unit() { return Chosen().unit; }

}  // namespace qxtrace
