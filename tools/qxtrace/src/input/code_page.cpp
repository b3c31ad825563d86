#include "input/code_page.h"

#include <cstdint>
#include <cstring>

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

bool HasHighByte(std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  // Eight bytes at a step; the compiler widens this loop further.
  while (left >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if ((word & 0x8080808080808080ull) != 0) return true;
    p += 8;
    left -= 8;
  }
  while (left-- > 0) {
    if (static_cast<unsigned char>(*p++) >= 0x80) return true;
  }
  return false;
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
