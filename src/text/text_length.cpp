#include "text/text_length.h"

namespace {

// The terminators among the 16 aligned bytes at `step`, bit i for byte i.
unsigned TerminatorsInAlignedStep(const char* step) {
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(step)), _mm_setzero_si128())));
}

}  // namespace

size_t TextLength(const char* text) {
  // From the aligned step that holds the text's first byte; the bytes before
  // the text in that step are left out.
  const uintptr_t address = reinterpret_cast<uintptr_t>(text);
  const char* step =
      reinterpret_cast<const char*>(address & ~static_cast<uintptr_t>(kTextStep - 1));
  unsigned mask = TerminatorsInAlignedStep(step) >> (address & (kTextStep - 1));
  if (mask != 0) return LowestSetBit(mask);
  for (;;) {
    step += kTextStep;
    mask = TerminatorsInAlignedStep(step);
    if (mask != 0) return static_cast<size_t>(step + LowestSetBit(mask) - text);
  }
}

size_t CopyTextWithin(char* out, size_t room, const char* text) {
  // Read and stored unaligned. A read is never let reach into the next page:
  // where it would, the bytes up to the next aligned step go one at a time,
  // and aligned reads never cross a page.
  if (room == 0) return kTextDoesNotFit;
  const char* in = text;
  size_t copied = 0;
  while (room - copied > kTextStep) {
    if (!TextStepStaysInPage(in)) {
      do {
        if (*in == 0) return copied;
        out[copied++] = *in++;
      } while ((reinterpret_cast<uintptr_t>(in) & (kTextStep - 1)) != 0);
      continue;
    }
    unsigned mask = CopyTextStep(out + copied, in);
    if (mask != 0) return copied + LowestSetBit(mask);
    in += kTextStep;
    copied += kTextStep;
  }
  // No more than a step of room left.
  for (;;) {
    if (*in == 0) return copied;
    if (copied + 1 >= room) return kTextDoesNotFit;
    out[copied++] = *in++;
  }
}
