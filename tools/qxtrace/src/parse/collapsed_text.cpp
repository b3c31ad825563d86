#include "parse/collapsed_text.h"

#include <initializer_list>

#include <xxhash.h>

namespace qxtrace {

namespace {

// The bytes past the kept start are hashed a block at a time, each block's
// hash seeded with the hash of the blocks before, so that the result
// depends on the bytes alone, not on where the lines broke them.
constexpr std::size_t kBlock = 4096;
constexpr std::uint64_t kSeed = 0x65727273u;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

void CollapsedText::Clear() {
  kept.clear();
  block.clear();
  length = 0;
  hash = 0;
}

void CollapsedText::Add(std::string_view line, bool afterBreak) {
  bool blank = afterBreak && length > 0;
  for (const char c : line) {
    if (IsBlank(c)) {
      blank = length > 0;
      continue;
    }
    for (const char byte : {' ', c}) {
      if (byte == ' ' && !blank) continue;
      ++length;
      if (kept.size() < kKeptTextBytes) {
        kept += byte;
        continue;
      }
      block += byte;
      if (block.size() == kBlock) {
        hash = XXH3_64bits_withSeed(block.data(), block.size(), hash + kSeed);
        block.clear();
      }
    }
    blank = false;
  }
}

void CollapsedText::KeepInto(KeptText& into) const {
  into.text = kept;
  into.length = length;
  into.wholeHash =
      length > kept.size() ? XXH3_64bits_withSeed(block.data(), block.size(), hash + kSeed) : 0;
}

}  // namespace qxtrace
