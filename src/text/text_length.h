#pragma once
// The length of a NUL-terminated text, measured and copied sixteen bytes at a
// step (the module is built for processors with SSE2). Every line of the
// trace is measured once more when it is written, and a byte at a time that
// costs about as much as building the line's texts.

#include <stddef.h>
#include <stdint.h>
#include <emmintrin.h>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

// Returns the bytes before the terminator of `text`, as strlen does. Reads
// whole aligned steps only, so it never touches a page that holds no byte
// of the text.
size_t TextLength(const char* text);

enum : size_t { kTextStep = 16, kTextDoesNotFit = ~static_cast<size_t>(0) };

// Copies `text` without its terminator to `out` and returns its length, when
// that leaves at least one of the `room` bytes at `out` free (for a
// terminator); otherwise returns kTextDoesNotFit. Either way any of the
// `room` bytes may have been written: a whole step of 16 bytes is stored
// even when the text ends inside it. Never reads a page that holds no byte
// of the text.
size_t CopyTextWithin(char* out, size_t room, const char* text);

// The index of the lowest set bit of a non-zero `mask`.
inline unsigned LowestSetBit(unsigned mask) {
#if defined(_MSC_VER)
  unsigned long index;
  _BitScanForward(&index, mask);
  return static_cast<unsigned>(index);
#else
  return static_cast<unsigned>(__builtin_ctz(mask));
#endif
}

// Whether the 16 bytes from `text` on lie in one page, so that reading them
// all is safe whenever the text's first byte can be read.
inline bool TextStepStaysInPage(const char* text) {
  return (reinterpret_cast<uintptr_t>(text) & 4095) <= 4096 - kTextStep;
}

// The one step of a short text, made where it is used: stores the 16 bytes
// from `text` on at `out` (room for all 16 needed) and returns the mask of
// the terminators among them, bit i for byte i; 0 when the text is longer.
// Only where TextStepStaysInPage holds.
inline unsigned CopyTextStep(char* out, const char* text) {
#if defined(__GNUC__)
  // The step may reach past the text's own array, though never past its
  // page; the compiler is not told which array that is, so that it does not
  // warn of the bytes past it, which are never used.
  __asm__("" : "+r"(text));
#endif
  const __m128i step = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), step);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(step, _mm_setzero_si128())));
}

// Copies `length` bytes from `bytes` to `out`, sixteen at a time: a
// library copy under some systems goes a byte at a time, and the trace's
// buffered outputs are a few hundred bytes each. The runs must not overlap.
inline void CopyBytes(char* out, const char* bytes, size_t length) {
  size_t done = 0;
  for (; done + kTextStep <= length; done += kTextStep) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done)));
  }
  for (; done < length; ++done) out[done] = bytes[done];
}
