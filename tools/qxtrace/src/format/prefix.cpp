/*
 * Recognises the bracketed hexadecimal address at the start of a line and converts addresses
 * between text and number. SplitPrefix and ParseAddress set their outputs only on success, so a
 * refused text leaves the caller's values alone.
 */
#include "format/prefix.h"

#include <charconv>

namespace qxtrace {

namespace {

// An address has at most 16 digits.
constexpr std::size_t kAddressDigits = 16;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool SplitPrefix(std::string_view line, std::uint64_t& address, std::string_view& body) {
  // The shortest prefix, "(a): ", has five characters and leaves an empty body.
  if (line.size() < 5 || line[0] != '(') return false;
  // One digit more than an address has is read, so that it refuses the
  // line rather than ending the number early.
  const char* digits = line.data() + 1;
  const char* end =
      line.data() + (line.size() < kAddressDigits + 2 ? line.size() : kAddressDigits + 2);
  std::uint64_t value = 0;
  const std::from_chars_result read = std::from_chars(digits, end, value, 16);
  const std::size_t i = static_cast<std::size_t>(read.ptr - line.data());
  // The count catches 17 digits with leading zeros, whose value still fits 64 bits. In "(be01640):
  // x" the bracket is at i = 8 and the body starts at 11.
  if (read.ec != std::errc() || i - 1 > kAddressDigits || line.size() < i + 3 || line[i] != ')' ||
      line[i + 1] != ':' || line[i + 2] != ' ') {
    return false;
  }
  address = value;
  body = line.substr(i + 3);
  return true;
}

bool IsCutPrefix(std::string_view line) {
  if (line.empty() || line[0] != '(') return false;
  std::size_t i = 1;
  while (i < line.size() && i <= kAddressDigits && IsHexDigit(line[i])) ++i;
  // A bracket needs a digit before it, so "()" is refused.
  if (i < line.size() && line[i] == ')' && i > 1) ++i;
  if (i < line.size() && line[i] == ':' && line[i - 1] == ')') ++i;
  return i == line.size();
}

bool ParseAddress(std::string_view text, std::uint64_t& address) {
  // A bare "0x" keeps its x and is refused below, where the number must reach the text's end.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty() || text.size() > kAddressDigits) return false;
  std::uint64_t value = 0;
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return false;
  address = value;
  return true;
}

std::string AddressText(std::uint64_t address) {
  // Sixteen digits hold the largest 64-bit value, so to_chars has room enough.
  char digits[kAddressDigits];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, address, 16);
  return std::string(digits, written.ptr);
}

}  // namespace qxtrace
