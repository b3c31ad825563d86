#include "input/code_page.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "input/code_page_tables.h"
#include "input/utf8.h"

namespace qxtrace {

bool ParseCodePage(std::string_view name, CodePage& page) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "cp1252")
    page = CodePage::kCp1252;
  else if (lower == "cp932")
    page = CodePage::kCp932;
  else if (lower == "utf-8" || lower == "utf8")
    page = CodePage::kUtf8;
  else
    return false;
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

namespace {

// One character of a code page's text: its code point (U+FFFD when the
// bytes are not valid) and the bytes it takes.
struct CodePageCharacter {
  char32_t codePoint;
  std::size_t length;
  bool valid;
};

CodePageCharacter ReadCp1252(std::string_view text, std::size_t at) {
  const unsigned char byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {byte, 1, true};
  const char32_t code = kCp1252High[byte - 0x80];
  return code != 0 ? CodePageCharacter{code, 1, true}
                   : CodePageCharacter{kReplacementCharacter, 1, false};
}

CodePageCharacter ReadCp932(std::string_view text, std::size_t at) {
  const unsigned char byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {byte, 1, true};
  const int lead = Cp932LeadIndex(byte);
  if (lead < 0) {
    const char32_t code = kCp932Single[byte - 0x80];
    return code != 0 ? CodePageCharacter{code, 1, true}
                     : CodePageCharacter{kReplacementCharacter, 1, false};
  }
  if (at + 1 == text.size()) return {kReplacementCharacter, 1, false};
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  const int trail = Cp932TrailIndex(second);
  if (trail < 0) return {kReplacementCharacter, 1, false};
  const char32_t code = kCp932Pairs[lead * kCp932Trails + trail];
  if (code != 0) return {code, 2, true};
  // An ASCII byte is never taken into an undefined pair: it may be one the
  // parser read as the trace's own.
  return {kReplacementCharacter, second < 0x80 ? std::size_t(1) : std::size_t(2), false};
}

CodePageCharacter ReadCharacter(CodePage page, std::string_view text, std::size_t at) {
  switch (page) {
    case CodePage::kCp932:
      return ReadCp932(text, at);
    case CodePage::kUtf8: {
      const Utf8Character c = ReadUtf8(text, at);
      return {c.codePoint, c.length, c.valid};
    }
    case CodePage::kCp1252:
      break;
  }
  return ReadCp1252(text, at);
}

// Reads `text` character by character, appending to `out` when it is not
// null; returns the number of invalid bytes.
std::size_t Decode(CodePage page, std::string_view text, std::string* out) {
  std::size_t invalid = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // ASCII runs are the same bytes in every code page.
    const std::size_t high = at + FindHighByte(text.substr(at));
    if (out != nullptr) out->append(text, at, high - at);
    at = high;
    while (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x80) {
      const CodePageCharacter c = ReadCharacter(page, text, at);
      if (!c.valid) invalid += c.length;
      if (out != nullptr) AppendCodePoint(c.codePoint, *out);
      at += c.length;
    }
  }
  return invalid;
}

}  // namespace

std::size_t TextDecoder::AppendUtf8(std::string_view text, std::string& out) const {
  return Decode(page_, text, &out);
}

std::string TextDecoder::ToUtf8(std::string_view text) const {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

std::size_t TextDecoder::CountInvalid(std::string_view text) const {
  return HasHighByte(text) ? Decode(page_, text, nullptr) : 0;
}

}  // namespace qxtrace
