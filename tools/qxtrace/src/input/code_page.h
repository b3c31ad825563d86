// The code page the host wrote the trace in, and its conversion to UTF-8.
// The parser works on the raw bytes (every structural byte of the trace is
// ASCII, and no trail byte of a double-byte character is one of them);
// only the texts a report shows are converted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qxtrace {

enum class CodePage { kCp1252, kCp932, kUtf8 };

// Returns the code page named "cp1252", "cp932" or "utf-8" (also "utf8",
// any case), or false for another name.
bool ParseCodePage(std::string_view name, CodePage& page);

// Returns the offset of the first byte of 0x80 or above in `text`, or its
// size when there is none; such texts are the only ones that need the
// converter.
std::size_t FindHighByte(std::string_view text);
inline bool HasHighByte(std::string_view text) { return FindHighByte(text) != text.size(); }

// Converts texts of one code page to UTF-8, with the tool's own UTF-8
// reader and code page tables: the same bytes on every system. What is not
// valid in the code page becomes U+FFFD, and its bytes count as invalid:
// in UTF-8 each maximal ill-formed subsequence (utf8.h); in code page 1252
// the five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D); in code page 932
// the undefined single bytes (0x80, 0xA0, 0xFD..0xFF), a lead byte at the
// end of a text or before a byte that cannot follow it (that byte is read
// again on its own), and an undefined pair (both bytes, unless the second
// is ASCII: that one is read again, as the parser read it).
class TextDecoder {
 public:
  explicit TextDecoder(CodePage page) : page_(page) {}

  // Returns the number of bytes of `text` that are invalid in the code page.
  std::size_t CountInvalid(std::string_view text) const;
  // Appends `text` to `out` in UTF-8; returns the number of invalid bytes.
  std::size_t AppendUtf8(std::string_view text, std::string& out) const;
  // Returns `text` in UTF-8.
  std::string ToUtf8(std::string_view text) const;

 private:
  CodePage page_;
};

}  // namespace qxtrace
