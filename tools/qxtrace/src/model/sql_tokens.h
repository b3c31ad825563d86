// The tokens of a statement text, as the fingerprint reads them: words
// (keywords and unquoted names), quoted names, string and number literals,
// bind markers, operators and punctuation; blanks and comments only
// separate them. Inline, because the fingerprint asks for every token of
// every statement text that the cache has not seen.
//
// Strings: '...' with '' for a quote; E'...' where a backslash also escapes;
// N'', X'', B'' and U&'' with their kind letter; $$...$$ and $tag$...$tag$.
// In a standard string a backslash is a plain character, except in the
// MySQL form of a text, which the caller asks for when the standard reading
// left a string open at the end (SawBackslashInQuotes, OpenAtEnd).
// Quoted names: "..." and `...`, with the quote doubled for itself.
// Numbers: 12, 1_000_000, 1.5, 5001., .5, 1e-5, 0x1F, 0b1010, 0o17; a word
// that starts with digits and goes on with letters (123foo) is a name.
// Markers: ?, $1, :name, :1.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace qxtrace {

enum class SqlToken : unsigned char {
  kEnd,
  kWord,
  kQuotedName,
  kString,
  kNumber,
  kMarker,
  kOperator,
  kOpen,          // (
  kClose,         // )
  kOpenBracket,   // [
  kCloseBracket,  // ]
  kComma,
  kDot,
  kSemicolon,
  kOther,  // any other byte, on its own
};

namespace sql_bytes {

enum : unsigned char {
  kBlank = 1,
  kDigit = 2,
  kWordStart = 4,  // letters, _, #, @ and every byte of 0x80 and above
  kWordPart = 8,   // kWordStart, digits and $
  kOperatorByte = 16,
};

struct Table {
  unsigned char of[256] = {};
  unsigned char upper[256] = {};
  // A word's byte in upper case, 0 for a byte that is no part of a word.
  unsigned char wordUpper[256] = {};
  Table() {
    for (int c = 0; c < 256; ++c) {
      upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        of[c] = kBlank;
      } else if (c >= '0' && c <= '9') {
        of[c] = kDigit | kWordPart;
      } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' ||
                 c == '@' || c >= 0x80) {
        of[c] = kWordStart | kWordPart;
      } else if (c == '$') {
        of[c] = kWordPart;
      } else if (std::strchr("+-*/<>=~!%^&|:", c) != nullptr && c != 0) {
        of[c] = kOperatorByte;
      }
      if ((of[c] & kWordPart) != 0) wordUpper[c] = upper[c];
    }
  }
};
inline const Table kTable;

inline bool IsDigit(unsigned char c) { return (kTable.of[c] & kDigit) != 0; }
inline bool IsWordPart(unsigned char c) { return (kTable.of[c] & kWordPart) != 0; }
inline bool IsWordStart(unsigned char c) { return (kTable.of[c] & kWordStart) != 0; }
inline bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// A lead byte of code page 932, which takes the next byte with it.
inline bool IsDoubleByteLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }
inline bool IsDoubleByteTrail(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

}  // namespace sql_bytes

class SqlTokenizer {
 public:
  // `doubleByte`: the text is in code page 932, where the second byte of a
  // character can be a letter, a backslash or a backquote.
  SqlTokenizer(std::string_view text, bool doubleByte, bool mysqlForm)
      : text_(reinterpret_cast<const unsigned char*>(text.data())),
        size_(text.size()),
        doubleByte_(doubleByte),
        mysqlForm_(mysqlForm) {}

  // Returns the next token's kind; its bytes are [Begin(), End()).
  SqlToken Next();
  std::size_t Begin() const { return begin_; }
  std::size_t End() const { return at_; }
  const unsigned char* Bytes() const { return text_; }

  // Where the tokenizer stands, to look at a token and come back.
  std::size_t Position() const { return at_; }
  void Rewind(std::size_t position, SqlToken previous) {
    at_ = position;
    previous_ = previous;
  }

  // A string or quoted name ran to the end of the text without its quote.
  bool OpenAtEnd() const { return openAtEnd_; }
  // A backslash stood inside a standard string or a "..." name.
  bool SawBackslashInQuotes() const { return sawBackslash_; }

 private:
  SqlToken Token(SqlToken kind) {
    previous_ = kind;
    return kind;
  }
  unsigned char At(std::size_t k) const { return k < size_ ? text_[k] : 0; }
  // Skips a character of a word: two bytes for a double-byte one.
  void SkipWordPart() {
    if (doubleByte_ && sql_bytes::IsDoubleByteLead(text_[at_]) && at_ + 1 < size_ &&
        sql_bytes::IsDoubleByteTrail(text_[at_ + 1]))
      at_ += 2;
    else
      ++at_;
  }
  void SkipWord() {
    while (at_ < size_ && sql_bytes::IsWordPart(text_[at_])) SkipWordPart();
  }
  // From the opening quote at at_: to after the closing one.
  void SkipQuoted(unsigned char quote, bool backslashEscapes);
  void SkipDollarQuoted(std::size_t tagEnd);
  SqlToken NumberOrName();
  bool SkipComment();

  const unsigned char* text_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::size_t begin_ = 0;
  bool doubleByte_;
  bool mysqlForm_;
  bool openAtEnd_ = false;
  bool sawBackslash_ = false;
  SqlToken previous_ = SqlToken::kEnd;
};

inline void SqlTokenizer::SkipQuoted(unsigned char quote, bool backslashEscapes) {
  ++at_;
  while (at_ < size_) {
    const unsigned char c = text_[at_];
    if (c == quote) {
      if (at_ + 1 < size_ && text_[at_ + 1] == quote) {
        at_ += 2;
        continue;
      }
      ++at_;
      return;
    }
    if (c == '\\') {
      if (quote != '`') sawBackslash_ = true;
      if (backslashEscapes) {
        at_ += at_ + 1 < size_ ? 2 : 1;
        continue;
      }
    } else if (doubleByte_ && sql_bytes::IsDoubleByteLead(c) && at_ + 1 < size_ &&
               sql_bytes::IsDoubleByteTrail(text_[at_ + 1])) {
      at_ += 2;
      continue;
    }
    ++at_;
  }
  openAtEnd_ = true;
}

// At "$tag$" (tagEnd at its second $): to after the same tag closing it; a
// string without one runs to the end.
inline void SqlTokenizer::SkipDollarQuoted(std::size_t tagEnd) {
  const std::size_t tagLength = tagEnd + 1 - at_;
  const unsigned char* tag = text_ + at_;
  std::size_t k = tagEnd + 1;
  while (k + tagLength <= size_) {
    const void* found = std::memchr(text_ + k, '$', size_ - k);
    if (found == nullptr) break;
    k = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - text_);
    if (k + tagLength <= size_ && std::memcmp(text_ + k, tag, tagLength) == 0) {
      at_ = k + tagLength;
      return;
    }
    ++k;
  }
  at_ = size_;
}

inline SqlToken SqlTokenizer::NumberOrName() {
  using namespace sql_bytes;
  const std::size_t start = at_;
  const unsigned char first = text_[at_];
  const unsigned char kind = At(at_ + 1) | 0x20;
  if (first == '0' && (kind == 'x' || kind == 'b' || kind == 'o')) {
    std::size_t k = at_ + 2;
    const auto fits = [kind](unsigned char c) {
      return kind == 'x' ? IsHexDigit(c) : kind == 'b' ? (c == '0' || c == '1') : (c >= '0' && c <= '7');
    };
    if (fits(At(k))) {
      while (fits(At(k)) || (At(k) == '_' && fits(At(k + 1)))) ++k;
      if (!IsWordPart(At(k))) {
        at_ = k;
        return Token(SqlToken::kNumber);
      }
    }
    at_ = start;
    SkipWord();
    return Token(SqlToken::kWord);
  }
  std::size_t k = at_;
  bool point = false;
  bool signedExponent = false;
  while (IsDigit(At(k)) || (At(k) == '_' && IsDigit(At(k + 1)) && k > start)) ++k;
  if (At(k) == '.') {
    point = true;
    ++k;
    while (IsDigit(At(k))) ++k;
  }
  if ((At(k) | 0x20) == 'e') {
    if (IsDigit(At(k + 1))) {
      k += 2;
      while (IsDigit(At(k))) ++k;
    } else if ((At(k + 1) == '+' || At(k + 1) == '-') && IsDigit(At(k + 2))) {
      signedExponent = true;
      k += 3;
      while (IsDigit(At(k))) ++k;
    }
  }
  if (!point && !signedExponent && IsWordPart(At(k))) {
    // 123foo, 1_a: a name that starts with digits.
    at_ = start;
    SkipWord();
    return Token(SqlToken::kWord);
  }
  at_ = k;
  return Token(SqlToken::kNumber);
}

// At a byte that may open a comment: skips it and returns true if it did.
inline bool SqlTokenizer::SkipComment() {
  const unsigned char c = text_[at_];
  const unsigned char next = At(at_ + 1);
  if (c == '-' && next == '-') {
    const void* end = std::memchr(text_ + at_, '\n', size_ - at_);
    at_ = end == nullptr ? size_ : static_cast<std::size_t>(static_cast<const unsigned char*>(end) - text_) + 1;
    return true;
  }
  if (c == '/' && next == '*') {
    std::size_t k = at_ + 2;
    for (;;) {
      const void* star = k < size_ ? std::memchr(text_ + k, '*', size_ - k) : nullptr;
      if (star == nullptr) {
        at_ = size_;
        return true;
      }
      k = static_cast<std::size_t>(static_cast<const unsigned char*>(star) - text_) + 1;
      if (At(k) == '/') {
        at_ = k + 1;
        return true;
      }
    }
  }
  return false;
}

inline SqlToken SqlTokenizer::Next() {
  using namespace sql_bytes;
  for (;;) {
    while (at_ < size_ && kTable.of[text_[at_]] == kBlank) ++at_;
    if (at_ >= size_) return Token(SqlToken::kEnd);
    if ((text_[at_] == '-' || text_[at_] == '/') && SkipComment()) continue;
    break;
  }
  begin_ = at_;
  const unsigned char c = text_[at_];
  const unsigned char next = At(at_ + 1);
  if (IsWordStart(c)) {
    // A kind letter before a quote: N'...', X'...', B'...', E'...'.
    if (next == '\'') {
      const unsigned char letter = c | 0x20;
      if (letter == 'n' || letter == 'x' || letter == 'b' || letter == 'e') {
        ++at_;
        SkipQuoted('\'', letter == 'e' || mysqlForm_);
        return Token(SqlToken::kString);
      }
    }
    if ((c | 0x20) == 'u' && next == '&' && At(at_ + 2) == '\'') {
      at_ += 2;
      SkipQuoted('\'', mysqlForm_);
      return Token(SqlToken::kString);
    }
    SkipWord();
    return Token(SqlToken::kWord);
  }
  if (IsDigit(c)) return NumberOrName();
  switch (c) {
    case '\'':
      SkipQuoted('\'', mysqlForm_);
      return Token(SqlToken::kString);
    case '"':
      SkipQuoted('"', mysqlForm_);
      return Token(SqlToken::kQuotedName);
    case '`':
      SkipQuoted('`', false);
      return Token(SqlToken::kQuotedName);
    case '$': {
      if (IsDigit(next)) {
        at_ += 2;
        while (IsDigit(At(at_))) ++at_;
        return Token(SqlToken::kMarker);
      }
      // $$ or $tag$, the tag a name.
      std::size_t k = at_ + 1;
      if (IsWordStart(At(k))) {
        while (k < size_ && IsWordPart(text_[k]) && text_[k] != '$') ++k;
      }
      if (At(k) == '$') {
        SkipDollarQuoted(k);
        return Token(SqlToken::kString);
      }
      SkipWord();
      return Token(SqlToken::kWord);
    }
    case '?':
      ++at_;
      return Token(SqlToken::kMarker);
    case ':':
      if (IsWordPart(next) && next != '$') {
        ++at_;
        SkipWord();
        return Token(SqlToken::kMarker);
      }
      break;
    case '.':
      if (IsDigit(next) && previous_ != SqlToken::kWord && previous_ != SqlToken::kQuotedName &&
          previous_ != SqlToken::kClose && previous_ != SqlToken::kCloseBracket)
        return NumberOrName();
      ++at_;
      return Token(SqlToken::kDot);
    case '(':
      ++at_;
      return Token(SqlToken::kOpen);
    case ')':
      ++at_;
      return Token(SqlToken::kClose);
    case '[':
      ++at_;
      return Token(SqlToken::kOpenBracket);
    case ']':
      ++at_;
      return Token(SqlToken::kCloseBracket);
    case ',':
      ++at_;
      return Token(SqlToken::kComma);
    case ';':
      ++at_;
      return Token(SqlToken::kSemicolon);
    default:
      break;
  }
  if ((kTable.of[c] & kOperatorByte) != 0) {
    ++at_;
    // The operators of two bytes; any other run is one operator a byte, so
    // that "=-1" is "=" and the literal "-1".
    static constexpr const char* kPairs[] = {"<>", "<=", ">=", "!=", "||", "::", ":=",
                                             "=>", "->", "<<", ">>", "&&"};
    for (const char* pair : kPairs) {
      if (c == static_cast<unsigned char>(pair[0]) && next == static_cast<unsigned char>(pair[1])) {
        ++at_;
        if (c == '-' && At(at_) == '>') ++at_;  // ->>
        break;
      }
    }
    return Token(SqlToken::kOperator);
  }
  ++at_;
  return Token(SqlToken::kOther);
}

}  // namespace qxtrace
