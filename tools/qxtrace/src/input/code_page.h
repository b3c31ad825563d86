// The code page the host wrote the trace in, and its conversion to UTF-8.
// The parser works on the raw bytes (every structural byte of the trace is
// ASCII, and no trail byte of a double-byte character is one of them);
// only the texts a report shows are converted.
#pragma once

#include <cstddef>
#include <memory>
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

// Converts texts of one code page to UTF-8. Bytes that are not valid in the
// code page become U+FFFD. Implemented by the system's converter (iconv, or
// MultiByteToWideChar on Windows).
class TextDecoder {
 public:
  explicit TextDecoder(CodePage page);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // Returns the number of bytes of `text` that are invalid in the code page.
  std::size_t CountInvalid(std::string_view text);
  // Appends `text` to `out` in UTF-8; returns the number of invalid bytes.
  std::size_t AppendUtf8(std::string_view text, std::string& out);
  // Returns `text` in UTF-8.
  std::string ToUtf8(std::string_view text);

 private:
  struct System;
  CodePage page_;
  std::unique_ptr<System> system_;
};

}  // namespace qxtrace
