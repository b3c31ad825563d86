#include "model/fingerprint.h"

#include <cstring>

namespace qxtrace {

namespace {

// The class of each byte, looked up once per byte.
enum : unsigned char { kOther = 0, kBlank = 1, kDigit = 2, kWord = 4 };

struct ByteClasses {
  unsigned char of[256] = {};
  ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
        of[c] = kBlank;
      else if (c >= '0' && c <= '9')
        of[c] = kDigit | kWord;
      else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
               c == '#' || c == '@' || c >= 0x80)
        of[c] = kWord;
    }
  }
};
const ByteClasses kClasses;

bool IsDigit(unsigned char c) { return (kClasses.of[c] & kDigit) != 0; }
bool IsWordCharacter(unsigned char c) { return (kClasses.of[c] & kWord) != 0; }
bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Builds the fingerprint: one blank for each run of white space or comment
// between two pieces of text, none at the ends. It is never longer than the
// text (each piece is as long or shorter), so it is written into room made
// once, without a check per byte.
class Writer {
 public:
  Writer(std::string& out, std::size_t room) : out_(out) {
    out_.resize(room);
    data_ = &out_[0];
  }
  ~Writer() { out_.resize(size_); }
  void Blank() { blank_ = size_ != 0; }
  void Put(char c) {
    if (blank_) data_[size_++] = ' ';
    blank_ = false;
    data_[size_++] = c;
  }
  void Put(std::string_view text) {
    if (blank_) data_[size_++] = ' ';
    blank_ = false;
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  // Copies the word that starts at `i` as it finds its end, which it
  // returns: words are short, and a copy of each would cost a call.
  std::size_t Word(const unsigned char* text, std::size_t i, std::size_t size) {
    if (blank_) data_[size_++] = ' ';
    blank_ = false;
    const std::size_t start = i;
    // Through a local pointer: a byte written through data_ could be size_.
    char* out = data_ + size_;
    do {
      *out++ = static_cast<char>(text[i++]);
    } while (i < size && IsWordCharacter(text[i]));
    size_ = static_cast<std::size_t>(out - data_);
    if (i - start == 2 && (text[start] == 'I' || text[start] == 'i') &&
        (text[start + 1] == 'N' || text[start + 1] == 'n'))
      sawIn_ = true;
    return i;
  }
  // A literal. A sign written just before it is part of it when no operand
  // stands before the sign ("= -5", "(-5", ", -5"), but not in "a - 5".
  void Literal() {
    if (!blank_ && size_ != 0 && (data_[size_ - 1] == '-' || data_[size_ - 1] == '+')) {
      std::size_t before = size_ - 1;
      while (before > 0 && data_[before - 1] == ' ') --before;
      const unsigned char operand = before == 0 ? 0 : static_cast<unsigned char>(data_[before - 1]);
      if (before == 0 || !(IsWordCharacter(operand) || operand == ')' || operand == '?' ||
                           operand == '\'' || operand == '"')) {
        --size_;
      }
    }
    Put('?');
  }
  // Returns true when the word IN was written: only then can a list collapse.
  bool SawIn() const { return sawIn_; }
  bool LastIsWordCharacter() const {
    return !blank_ && size_ != 0 && IsWordCharacter(static_cast<unsigned char>(data_[size_ - 1]));
  }

 private:
  std::string& out_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  bool blank_ = false;
  bool sawIn_ = false;
};

// Skips a quoted string that starts at `i` (at its quote); a doubled quote
// stands for one. An unterminated string runs to the end.
std::size_t SkipQuoted(std::string_view text, std::size_t i, char quote) {
  ++i;
  while (i < text.size()) {
    if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return i;
}

// Skips a number that starts at `i`: digits with a point and an exponent,
// or a hexadecimal number 0x...
std::size_t SkipNumber(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && IsHexDigit(at(i + 2))) {
    i += 2;
    while (IsHexDigit(at(i))) ++i;
    return i;
  }
  while (IsDigit(at(i))) ++i;
  if (at(i) == '.') {
    ++i;
    while (IsDigit(at(i))) ++i;
  }
  if ((at(i) == 'e' || at(i) == 'E') &&
      (IsDigit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && IsDigit(at(i + 2))))) {
    i += 2;
    while (IsDigit(at(i))) ++i;
  }
  return i;
}

bool IsInKeyword(std::string_view text, std::size_t i) {
  if (i + 2 > text.size()) return false;
  if (!((text[i] == 'I' || text[i] == 'i') && (text[i + 1] == 'N' || text[i + 1] == 'n')))
    return false;
  if (i > 0 && IsWordCharacter(static_cast<unsigned char>(text[i - 1]))) return false;
  return i + 2 == text.size() || !IsWordCharacter(static_cast<unsigned char>(text[i + 2]));
}

// Collapses "IN (?, ?, ?)" to "IN (?)", in place: the text has one blank at
// most between two pieces by now.
void CollapseInLists(std::string& text) {
  std::size_t read = 0;
  std::size_t write = 0;
  while (read < text.size()) {
    if (IsInKeyword(text, read)) {
      std::size_t k = read + 2;
      const bool blank = k < text.size() && text[k] == ' ';
      if (blank) ++k;
      if (k < text.size() && text[k] == '(') {
        std::size_t j = k + 1;
        std::size_t marks = 0;
        bool ok = true;
        for (;;) {
          if (j < text.size() && text[j] == ' ') ++j;
          if (j < text.size() && text[j] == '?') {
            ++marks;
            ++j;
          } else {
            ok = false;
            break;
          }
          if (j < text.size() && text[j] == ' ') ++j;
          if (j < text.size() && text[j] == ',') {
            ++j;
            continue;
          }
          break;
        }
        if (ok && marks > 1 && j < text.size() && text[j] == ')') {
          text[write++] = text[read];
          text[write++] = text[read + 1];
          if (blank) text[write++] = ' ';
          text[write++] = '(';
          text[write++] = '?';
          text[write++] = ')';
          read = j + 1;
          continue;
        }
      }
    }
    text[write++] = text[read++];
  }
  text.resize(write);
}

void WriteFingerprint(std::string_view text, Writer& writer);

}  // namespace

void Fingerprint(std::string_view text, std::string& out) {
  bool sawIn = false;
  {
    Writer writer(out, text.size() + 1);
    WriteFingerprint(text, writer);
    sawIn = writer.SawIn();
  }
  if (sawIn) CollapseInLists(out);
}

namespace {

bool IsKindLetter(unsigned char c) {
  return c == 'N' || c == 'n' || c == 'X' || c == 'x' || c == 'B' || c == 'b' || c == 'E' ||
         c == 'e';
}

// By the class of the byte first: most bytes are of words and blanks.
void WriteFingerprint(std::string_view text, Writer& writer) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = bytes[i];
    const unsigned char kind = kClasses.of[c];
    if (kind == kWord) {
      if (IsKindLetter(c) && i + 1 < size && bytes[i + 1] == '\'' &&
          !writer.LastIsWordCharacter()) {
        // N'...', X'...': a string with its kind letter.
        i = SkipQuoted(text, i + 1, '\'');
        writer.Literal();
      } else {
        i = writer.Word(bytes, i, size);
      }
    } else if (kind == kBlank) {
      writer.Blank();
      ++i;
    } else if (kind != kOther) {  // a digit
      if (!writer.LastIsWordCharacter()) {
        i = SkipNumber(text, i);
        writer.Literal();
      } else {
        i = writer.Word(bytes, i, size);
      }
    } else {
      const unsigned char next = i + 1 < size ? bytes[i + 1] : 0;
      if (c == '-' && next == '-') {
        while (i < size && bytes[i] != '\n') ++i;
        writer.Blank();
      } else if (c == '/' && next == '*') {
        const std::size_t end = text.find("*/", i + 2);
        i = end == std::string_view::npos ? size : end + 2;
        writer.Blank();
      } else if (c == '\'') {
        i = SkipQuoted(text, i, '\'');
        writer.Literal();
      } else if (c == '"') {
        // A quoted name: kept as written.
        const std::size_t end = SkipQuoted(text, i, '"');
        writer.Put(text.substr(i, end - i));
        i = end;
      } else if (c == '.' && IsDigit(next) && !writer.LastIsWordCharacter()) {
        i = SkipNumber(text, i);
        writer.Literal();
      } else {
        writer.Put(static_cast<char>(c));
        ++i;
      }
    }
  }
}

}  // namespace

}  // namespace qxtrace
