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

// Sixteen bytes at a step, read and stored unaligned. A read is never let
// reach into the next page: where it would, the bytes up to the next aligned
// block go one at a time, and aligned reads never cross a page.
QX_SSE2_ROUTINE size_t WideCopyTextWithin(char* out, size_t room, const char* text) {
  const __m128i zero = _mm_setzero_si128();
  const char* in = text;
  size_t copied = 0;
  while (room - copied > 16) {
    if ((reinterpret_cast<uintptr_t>(in) & 4095) > 4096 - 16) {
      do {
        if (*in == 0) return copied;
        out[copied++] = *in++;
      } while ((reinterpret_cast<uintptr_t>(in) & 15) != 0);
      continue;
    }
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + copied), chunk);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero)));
    if (mask != 0) return copied + LowestSetBit(mask);
    in += 16;
    copied += 16;
  }
  // No more than a step of room left.
  for (;;) {
    if (*in == 0) return copied;
    if (copied + 1 >= room) return kTextDoesNotFit;
    out[copied++] = *in++;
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

size_t CopyTextWithinByWords(char* out, size_t room, const char* text) {
  if (room == 0) return kTextDoesNotFit;
  char* at = out;
  char* const last = out + room - 1;
  const char* in = text;
  while ((reinterpret_cast<uintptr_t>(in) & 3) != 0) {
    if (*in == 0) return static_cast<size_t>(at - out);
    if (at == last) return kTextDoesNotFit;
    *at++ = *in++;
  }
  while (last - at >= 4) {
    uint32_t word;
    memcpy(&word, in, sizeof word);
    if (WordHasZeroByte(word) != 0) break;
    memcpy(at, &word, sizeof word);
    at += 4;
    in += 4;
  }
  while (*in != 0) {
    if (at == last) return kTextDoesNotFit;
    *at++ = *in++;
  }
  return static_cast<size_t>(at - out);
}

size_t CopyTextWithin(char* out, size_t room, const char* text) {
  if (room == 0) return kTextDoesNotFit;
  return hasSse2 ? WideCopyTextWithin(out, room, text) : CopyTextWithinByWords(out, room, text);
}
