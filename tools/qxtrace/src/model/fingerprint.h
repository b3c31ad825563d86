// The fingerprint of a statement text: what stays when the values are taken
// out, so that the runs of one statement with other values group together.
// Written from the text's tokens (model/sql_tokens.h), so that layout never
// matters:
// - literals (strings of every kind, numbers with the sign before them
//   where no operand stands before it, NULL, TRUE and FALSE as values)
//   become "?"; markers stay as written;
// - keywords and unquoted names in upper case, quoted names as written;
// - comments go, and tokens are joined by one layout: a blank between two
//   tokens except after "(" and ".", before ")", ",", "." and ";", and before
//   "(" after a name (a function's or a table's);
// - a list of literals or markers inside IN ( ... ) becomes its first item,
//   and a row of VALUES that repeats the row before it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxtrace {

// The rules above, as a number that JSON reports carry, so that a reader of
// stored reports knows which rules made a fingerprint and its hash.
constexpr int kFingerprintVersion = 2;

// A fingerprint keeps its first MiB, cut after its blanks are collapsed.
constexpr std::size_t kFingerprintLimit = std::size_t(1) << 20;

// Fingerprints texts, with room that it keeps from one text to the next.
class Fingerprinter {
 public:
  // Texts in code page 932: the second byte of a character can be a letter
  // or a backslash, and no case is changed in it.
  void SetDoubleByte(bool doubleByte) { doubleByte_ = doubleByte; }
  bool DoubleByte() const { return doubleByte_; }
  // Returns the fingerprint of `text`, valid until the next call; and in
  // `literals` a hash of the literal values it took out, in order: texts of
  // one fingerprint with the same hash differ only in layout and comments.
  std::string_view Write(std::string_view text, std::uint64_t& literals);

  // A list of items or rows open in the fingerprint written so far.
  struct Group {
    enum Kind : unsigned char { kPlain, kInList, kRow } kind = kPlain;
    bool onlyValues = true;  // kInList: literals and markers between commas so far
    bool wantsItem = true;   // kInList: an item comes next
    std::size_t firstItemEnd = 0;  // in the fingerprint
  };

 private:
  bool doubleByte_ = false;
  std::vector<char> written_;  // grown, never shrunk: no bytes cleared for each text
  std::vector<char> literals_;
  std::vector<Group> groups_;
};

// Returns the fingerprint of `text` in `out`, and the hash of its literals.
std::uint64_t Fingerprint(std::string_view text, std::string& out, bool doubleByte = false);

}  // namespace qxtrace
