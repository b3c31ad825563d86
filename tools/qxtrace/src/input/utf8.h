// UTF-8 as the tool reads it, on every system alike: the shortest form of
// each code point from U+0000 to U+10FFFF, surrogates excluded. Anything
// else is ill-formed, and each maximal ill-formed subsequence (the longest
// start of a well-formed sequence, or a byte that starts none) stands for
// one U+FFFD, as the Unicode standard recommends: so overlong forms, the
// 5- and 6-byte forms and code points above U+10FFFF are never passed on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qxtrace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Character {
  char32_t codePoint = 0;  // U+FFFD for an ill-formed subsequence
  std::size_t length = 0;  // the bytes it takes, 1 to 4
  bool valid = false;
};

// Returns the character that starts at `at` of `text` (at < text.size()).
Utf8Character ReadUtf8(std::string_view text, std::size_t at);

// Appends the UTF-8 form of `codePoint` (at most U+10FFFF) to `out`.
void AppendCodePoint(char32_t codePoint, std::string& out);

}  // namespace qxtrace
