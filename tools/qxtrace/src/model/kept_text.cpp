#include "model/kept_text.h"

#include <fmt/format.h>
#include <xxhash.h>

namespace qxtrace {

namespace {

// A seed of its own, so that the hash of a cut text is not the hash the
// JSON lines show for a fingerprint.
constexpr std::uint64_t kWholeSeed = 0x6b657074u;

void AppendKept(std::string& to, std::string_view text) {
  if (to.size() >= kKeptTextBytes) return;
  to.append(text.substr(0, kKeptTextBytes - to.size()));
}

}  // namespace

void Keep(std::string_view whole, KeptText& into) {
  into.text.assign(whole.substr(0, kKeptTextBytes));
  into.length = whole.size();
  into.wholeHash = whole.size() > kKeptTextBytes
                       ? XXH3_64bits_withSeed(whole.data(), whole.size(), kWholeSeed)
                       : 0;
}

void AddToList(KeptText& list, std::string_view item) {
  if (list.length > 0) {
    AppendKept(list.text, ", ");
    list.length += 2;
  }
  AppendKept(list.text, item);
  list.length += item.size();
}

void JoinLists(KeptText& list, const KeptText& more) {
  if (more.length == 0) return;
  if (list.length > 0) {
    AppendKept(list.text, ", ");
    list.length += 2;
  }
  AppendKept(list.text, more.text);
  list.length += more.length;
}

KeptText ExampleOf(std::string_view text, std::uint64_t textBytes, const KeptText& binds) {
  KeptText example;
  AppendKept(example.text, text);
  example.length = textBytes;
  if (binds.length > 0) {
    constexpr std::string_view kOpen = "\n/* binds: ";
    constexpr std::string_view kClose = " */";
    // Past the kept part of the text, nothing more is kept.
    if (text.size() == textBytes) {
      AppendKept(example.text, kOpen);
      AppendKept(example.text, binds.text);
      // Binds that were cut leave the comment unclosed, but the length below counts the close
      // either way: 20 bytes of text with 8 of binds make 20 + 11 + 8 + 3 = 42.
      if (!binds.Cut()) AppendKept(example.text, kClose);
    }
    example.length += kOpen.size() + binds.length + kClose.size();
  }
  return example;
}

std::string IdentityOf(const KeptText& kept) {
  if (!kept.Cut()) return kept.text;
  // A text cut by Keep gives 4096 + 33 bytes here.
  return kept.text + fmt::format("\n{:016x}{:016x}", kept.length, kept.wholeHash);
}

}  // namespace qxtrace
