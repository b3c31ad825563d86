// TextDecoder on Windows, with the system's code page tables.
#include <windows.h>

#include "input/code_page.h"

namespace qxtrace {

struct TextDecoder::System {
  UINT codePage = 1252;
};

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The five bytes that the code page leaves undefined; the system's table
// maps them to control characters instead of refusing them.
bool UndefinedIn1252(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// Returns the length of the character that starts at `p` in a multibyte
// code page (1 or 2; up to 4 in UTF-8), bounded by `left`.
std::size_t CharacterLength(UINT codePage, const unsigned char* p, std::size_t left) {
  std::size_t length = 1;
  if (codePage == CP_UTF8) {
    if (p[0] >= 0xF0) length = 4;
    else if (p[0] >= 0xE0) length = 3;
    else if (p[0] >= 0xC0) length = 2;
  } else if (IsDBCSLeadByteEx(codePage, p[0])) {
    length = 2;
  }
  return length > left ? left : length;
}

void AppendWide(const wchar_t* wide, int count, std::string& out) {
  char utf8[16];
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, count, utf8, sizeof utf8, nullptr, nullptr);
  if (bytes > 0) out.append(utf8, static_cast<std::size_t>(bytes));
}

}  // namespace

TextDecoder::TextDecoder(CodePage page) : page_(page), system_(std::make_unique<System>()) {
  system_->codePage = page == CodePage::kCp932 ? 932 : page == CodePage::kUtf8 ? CP_UTF8 : 1252;
}

TextDecoder::~TextDecoder() = default;

std::size_t TextDecoder::AppendUtf8(std::string_view text, std::string& out) {
  if (!HasHighByte(text)) {
    out.append(text);
    return 0;
  }
  std::size_t invalid = 0;
  const UINT codePage = system_->codePage;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  // Character by character, so that one invalid byte costs one U+FFFD;
  // only texts with high bytes come here.
  while (left > 0) {
    if (p[0] < 0x80) {
      out += static_cast<char>(p[0]);
      ++p;
      --left;
      continue;
    }
    std::size_t length = CharacterLength(codePage, p, left);
    wchar_t wide[4];
    int count = 0;
    if (!(codePage == 1252 && UndefinedIn1252(p[0]))) {
      count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(p),
                                  static_cast<int>(length), wide, 4);
    }
    if (count > 0) {
      AppendWide(wide, count, out);
    } else {
      out += kReplacement;
      ++invalid;
      length = 1;
    }
    p += length;
    left -= length;
  }
  return invalid;
}

}  // namespace qxtrace
