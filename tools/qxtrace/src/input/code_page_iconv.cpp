// TextDecoder on systems with iconv.
#include <cerrno>
#include <iconv.h>

#include "input/code_page.h"

namespace qxtrace {

struct TextDecoder::System {
  iconv_t converter = reinterpret_cast<iconv_t>(-1);
};

namespace {

const char* IconvName(CodePage page) {
  switch (page) {
    case CodePage::kCp1252: return "CP1252";
    case CodePage::kCp932: return "CP932";
    case CodePage::kUtf8: return "UTF-8";
  }
  return "CP1252";
}

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

TextDecoder::TextDecoder(CodePage page) : page_(page), system_(std::make_unique<System>()) {
  system_->converter = iconv_open("UTF-8", IconvName(page));
}

TextDecoder::~TextDecoder() {
  if (system_->converter != reinterpret_cast<iconv_t>(-1)) iconv_close(system_->converter);
}

std::size_t TextDecoder::AppendUtf8(std::string_view text, std::string& out) {
  if (!HasHighByte(text)) {
    out.append(text);
    return 0;
  }
  std::size_t invalid = 0;
  if (system_->converter == reinterpret_cast<iconv_t>(-1)) {
    // No converter on this system: ASCII passes, every other byte is lost.
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x80) out += c;
      else { out += kReplacement; ++invalid; }
    }
    return invalid;
  }
  iconv(system_->converter, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char chunk[1024];
  while (inLeft > 0) {
    char* outPtr = chunk;
    std::size_t outLeft = sizeof chunk;
    const std::size_t result = iconv(system_->converter, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, sizeof chunk - outLeft);
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // An invalid sequence, or one cut by the text's end: one byte is lost,
    // and the conversion goes on after it.
    out += kReplacement;
    ++invalid;
    ++in;
    --inLeft;
    iconv(system_->converter, nullptr, nullptr, nullptr, nullptr);
  }
  return invalid;
}

}  // namespace qxtrace
