#include "text/text_length.h"

#include <string.h>
#include <windows.h>
#include <emmintrin.h>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

#if defined(__GNUC__) && !defined(__SSE2__)
// The rest of the module is built for any 32-bit x86; this one routine uses
// SSE2, and only where the processor has it.
#define QX_SSE2_ROUTINE __attribute__((target("sse2")))
#else
#define QX_SSE2_ROUTINE
#endif

namespace {

inline unsigned LowestSetBit(unsigned mask) {
#if defined(_MSC_VER)
  unsigned long index;
  _BitScanForward(&index, mask);
  return static_cast<unsigned>(index);
#else
  return static_cast<unsigned>(__builtin_ctz(mask));
#endif
}

// Sixteen bytes at a step, from the aligned block that holds the text's
// first byte; the bytes before the text in that block are left out.
QX_SSE2_ROUTINE size_t WideTextLength(const char* text) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(text);
  const char* block = reinterpret_cast<const char*>(address & ~static_cast<uintptr_t>(15));
  const __m128i zero = _mm_setzero_si128();
  unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
  mask >>= address & 15;
  if (mask != 0) return LowestSetBit(mask);
  for (;;) {
    block += 16;
    mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
    if (mask != 0) return static_cast<size_t>(block + LowestSetBit(mask) - text);
  }
}

}  // namespace

size_t TextLengthByWords(const char* text) {
  const char* at = text;
  while ((reinterpret_cast<uintptr_t>(at) & 3) != 0) {
    if (*at == 0) return static_cast<size_t>(at - text);
    ++at;
  }
  for (;;) {
    uint32_t word;
    memcpy(&word, at, sizeof word);
    if (WordHasZeroByte(word) != 0) break;
    at += sizeof word;
  }
  while (*at != 0) ++at;
  return static_cast<size_t>(at - text);
}

namespace {

// Asked once, in the module's start-up code.
const bool hasSse2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;

}  // namespace

size_t TextLength(const char* text) {
  return hasSse2 ? WideTextLength(text) : TextLengthByWords(text);
}
