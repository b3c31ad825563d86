#include "model/fingerprint.h"

namespace qxtrace {

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsWordCharacter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '$' || c == '#' ||
         c == '@' || c >= 0x80;
}
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Builds the fingerprint: one blank for each run of white space or comment
// between two pieces of text, none at the ends.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) { out_.clear(); }
  void Blank() { blank_ = !out_.empty(); }
  void Put(char c) {
    if (blank_) out_ += ' ';
    blank_ = false;
    out_ += c;
  }
  void Put(std::string_view text) {
    if (blank_) out_ += ' ';
    blank_ = false;
    out_.append(text);
  }
  // A literal. A sign written just before it is part of it when no operand
  // stands before the sign ("= -5", "(-5", ", -5"), but not in "a - 5".
  void Literal() {
    if (!blank_ && !out_.empty() && (out_.back() == '-' || out_.back() == '+')) {
      std::size_t before = out_.size() - 1;
      while (before > 0 && out_[before - 1] == ' ') --before;
      const unsigned char operand = before == 0 ? 0 : static_cast<unsigned char>(out_[before - 1]);
      if (before == 0 || !(IsWordCharacter(operand) || operand == ')' || operand == '?' || operand == '\'' ||
                           operand == '"')) {
        out_.pop_back();
      }
    }
    Put('?');
  }
  bool LastIsWordCharacter() const {
    return !blank_ && !out_.empty() && IsWordCharacter(static_cast<unsigned char>(out_.back()));
  }

 private:
  std::string& out_;
  bool blank_ = false;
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
  const auto at = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; };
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
  if (!((text[i] == 'I' || text[i] == 'i') && (text[i + 1] == 'N' || text[i + 1] == 'n'))) return false;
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

}  // namespace

void Fingerprint(std::string_view text, std::string& out) {
  Writer writer(out);
  std::size_t i = 0;
  const std::size_t size = text.size();
  while (i < size) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < size ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (IsBlank(c)) {
      writer.Blank();
      ++i;
    } else if (c == '-' && next == '-') {
      while (i < size && text[i] != '\n') ++i;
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
    } else if ((c == 'N' || c == 'n' || c == 'X' || c == 'x' || c == 'B' || c == 'b' || c == 'E' || c == 'e') &&
               next == '\'' && !writer.LastIsWordCharacter()) {
      // N'...', X'...': a string with its kind letter.
      i = SkipQuoted(text, i + 1, '\'');
      writer.Literal();
    } else if ((IsDigit(c) || (c == '.' && IsDigit(next))) && !writer.LastIsWordCharacter()) {
      i = SkipNumber(text, i);
      writer.Literal();
    } else if (IsWordCharacter(c)) {
      std::size_t end = i + 1;
      while (end < size && IsWordCharacter(static_cast<unsigned char>(text[end]))) ++end;
      writer.Put(text.substr(i, end - i));
      i = end;
    } else {
      writer.Put(static_cast<char>(c));
      ++i;
    }
  }
  CollapseInLists(out);
}

}  // namespace qxtrace
