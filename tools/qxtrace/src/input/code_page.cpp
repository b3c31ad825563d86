#include "input/code_page.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qxtrace {

bool ParseCodePage(std::string_view name, CodePage& page) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "cp1252") page = CodePage::kCp1252;
  else if (lower == "cp932") page = CodePage::kCp932;
  else if (lower == "utf-8" || lower == "utf8") page = CodePage::kUtf8;
  else return false;
  return true;
}

std::size_t FindHighByte(std::string_view text) {
  const char* p = text.data();
  std::size_t at = 0;
  const std::size_t size = text.size();
#ifdef __SSE2__
  // Sixty-four bytes at a step while nothing is found, then sixteen: the
  // sign bits of byte vectors.
  for (; at + 64 <= size; at += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
  }
  for (; at + 16 <= size; at += 16) {
    const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
    if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#else
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + at, 8);
    if ((word & 0x8080808080808080ull) != 0) break;
  }
#endif
  for (; at < size; ++at) {
    if (static_cast<unsigned char>(p[at]) >= 0x80) return at;
  }
  return size;
}

std::string TextDecoder::ToUtf8(std::string_view text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

std::size_t TextDecoder::CountInvalid(std::string_view text) {
  if (!HasHighByte(text)) return 0;
  std::string scratch;
  return AppendUtf8(text, scratch);
}

}  // namespace qxtrace
