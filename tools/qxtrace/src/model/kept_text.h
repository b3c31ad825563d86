// Texts the model stores (statement fingerprints and examples, error texts,
// DBMS names, bind values) keep their first few KiB only, with the length
// the whole had: memory then grows with the number of distinct statements
// and errors, never with how long a text is. A text that is told apart from
// others by its bytes (a fingerprint, an error text) also keeps, once cut,
// a hash of the whole, so that two long texts with the same start and
// length stay apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qxtrace {

constexpr std::size_t kKeptTextBytes = 4096;

struct KeptText {
  std::string text;             // the first kKeptTextBytes bytes at most
  std::uint64_t length = 0;     // of the whole
  std::uint64_t wholeHash = 0;  // of the whole, when it was cut; else 0

  bool Cut() const { return length > text.size(); }
  void Clear() {
    text.clear();
    length = 0;
    wholeHash = 0;
  }
  bool operator==(const KeptText& other) const {
    return length == other.length && wholeHash == other.wholeHash && text == other.text;
  }
  bool operator!=(const KeptText& other) const { return !(*this == other); }
  // A full order, for ranked lists: by the kept bytes, then the rest.
  bool operator<(const KeptText& other) const {
    if (text != other.text) return text < other.text;
    if (length != other.length) return length < other.length;
    return wholeHash < other.wholeHash;
  }
};

// Keeps the start of `whole`, its length and, when cut, its hash.
void Keep(std::string_view whole, KeptText& into);

// Adds `item` to a list whose items are joined by ", " ("P1 LONG 7, P2
// VCHAR 'x'"), as far as the list is kept; its length counts every item.
void AddToList(KeptText& list, std::string_view item);
// Adds the items of `more` after those of `list`.
void JoinLists(KeptText& list, const KeptText& more);

// Returns what a statement run's example shows: its text, and after it on a
// line of its own a comment with the bind values, when there are any; its
// length is the whole example's, of the text's `textBytes` in the trace.
KeptText ExampleOf(std::string_view text, std::uint64_t textBytes, const KeptText& binds);

// Returns bytes that are equal for two texts exactly when the texts are:
// the text itself when whole, else its start, length and hash (longer than
// any whole kept text, so never equal to one).
std::string IdentityOf(const KeptText& kept);

}  // namespace qxtrace
