#include "model/fingerprint.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "model/sql_tokens.h"

namespace qxtrace {

namespace {

using Group = Fingerprinter::Group;

// The groups followed at most, so that a text of a million "(" costs no
// more memory than a statement.
constexpr std::size_t kDeepestGroup = 1000;

// The room of the literal values before they go into their hash.
constexpr std::size_t kLiteralsRoom = 64 * 1024;

// What the fingerprint ends with, for the blank before the next token.
enum class Last : unsigned char {
  kStart,
  kOpen,     // ( or [
  kDot,
  kCast,     // ::
  kComma,
  kWord,     // a keyword or an unquoted name
  kName,     // a quoted name
  kValue,    // a literal or a marker
  kOperator,
  kClose,    // ) or ]
  kSemicolon,
  kOther,
};

// The words that the next token's meaning turns on.
enum class WordCode : unsigned char { kNone, kIn, kIs, kNot, kValues };

bool SameUpper(const unsigned char* bytes, std::size_t size, std::string_view upper) {
  if (size != upper.size()) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (sql_bytes::kTable.upper[bytes[i]] != static_cast<unsigned char>(upper[i])) return false;
  }
  return true;
}

// Keywords after which a value starts ("THEN -1" is a literal) and a "("
// keeps a blank before it ("IN (", against a function's "COUNT("). Told
// by the word's bytes as one integer: this is asked at each "(" after a
// word, and a call to compare each keyword would cost more than the rest.
constexpr std::uint64_t KeyOf(std::string_view word) {
  std::uint64_t key = word.size();
  for (std::size_t i = 0; i < word.size() && i < 7; ++i)
    key |= std::uint64_t(static_cast<unsigned char>(word[i])) << (8 * (i + 1));
  return key;
}

bool IsClauseKeyword(std::string_view word) {
  static constexpr std::string_view kLong[] = {"INTERSECT", "RETURNING"};
  static constexpr std::uint64_t kKeys[] = {
      KeyOf("SELECT"), KeyOf("FROM"),    KeyOf("WHERE"),   KeyOf("AND"),     KeyOf("OR"),
      KeyOf("NOT"),    KeyOf("IN"),      KeyOf("IS"),      KeyOf("LIKE"),    KeyOf("ILIKE"),
      KeyOf("BETWEEN"), KeyOf("THEN"),   KeyOf("ELSE"),    KeyOf("WHEN"),    KeyOf("CASE"),
      KeyOf("SET"),    KeyOf("VALUES"),  KeyOf("VALUE"),   KeyOf("ON"),      KeyOf("HAVING"),
      KeyOf("LIMIT"),  KeyOf("OFFSET"),  KeyOf("DEFAULT"), KeyOf("ALL"),     KeyOf("ANY"),
      KeyOf("SOME"),   KeyOf("EXISTS"),  KeyOf("JOIN"),    KeyOf("AS"),      KeyOf("BY"),
      KeyOf("UNION"),  KeyOf("EXCEPT"),  KeyOf("USING"),   KeyOf("OVER"),    KeyOf("RETURN"),
      KeyOf("WITH"),   KeyOf("ESCAPE"),  KeyOf("TOP"),     KeyOf("IF"),      KeyOf("ELSIF"),
      KeyOf("WHILE"),  KeyOf("UNTIL"),   KeyOf("ROWS"),    KeyOf("TO"),
  };
  if (word.size() > 7) {
    // DISTINCT, and the two of nine letters.
    if (word == "DISTINCT") return true;
    for (const std::string_view keyword : kLong) {
      if (keyword == word) return true;
    }
    return false;
  }
  const std::uint64_t key = KeyOf(word);
  for (const std::uint64_t keyword : kKeys) {
    if (keyword == key) return true;
  }
  return false;
}

// Returns the end of the token of a fingerprint at `at`, and whether it is
// a value ("?" or a marker): the fingerprint holds no strings, numbers or
// comments, so names, markers and single bytes are all there is to tell.
std::size_t ShapeTokenEnd(std::string_view text, std::size_t at, bool doubleByte, bool& value) {
  using namespace sql_bytes;
  const auto byte = [&](std::size_t k) {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  const unsigned char c = byte(at);
  value = false;
  if (c == '?') {
    value = true;
    return at + 1;
  }
  if ((c == '$' && IsDigit(byte(at + 1))) || (c == ':' && byte(at + 1) != ':' &&
                                              IsWordPart(byte(at + 1)))) {
    value = true;
    std::size_t k = at + 1;
    while (IsWordPart(byte(k))) ++k;
    return k;
  }
  if (c == ':' && byte(at + 1) == ':') return at + 2;
  if (c == '"' || c == '`') {
    std::size_t k = at + 1;
    while (k < text.size()) {
      if (byte(k) == c) {
        if (byte(k + 1) != c) return k + 1;
        ++k;
      } else if (doubleByte && IsDoubleByteLead(byte(k))) {
        ++k;
      }
      ++k;
    }
    return text.size();
  }
  if (IsWordPart(c)) {
    std::size_t k = at;
    while (k < text.size() && IsWordPart(byte(k)))
      k += doubleByte && IsDoubleByteLead(byte(k)) && k + 1 < text.size() ? 2 : 1;
    return std::min(k, text.size());
  }
  return at + 1;
}

// Returns true when two rows of VALUES, as the fingerprint wrote them, are
// the same but for their values: "?, $2" and "$3, $4" are.
bool SameRow(std::string_view a, std::string_view b, bool doubleByte) {
  if (a == b) return true;
  if (a.find_first_of("$:") == std::string_view::npos &&
      b.find_first_of("$:") == std::string_view::npos)
    return false;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    bool aValue = false;
    bool bValue = false;
    const std::size_t aEnd = ShapeTokenEnd(a, i, doubleByte, aValue);
    const std::size_t bEnd = ShapeTokenEnd(b, j, doubleByte, bValue);
    if (aValue != bValue) return false;
    if (!aValue && a.substr(i, aEnd - i) != b.substr(j, bEnd - j)) return false;
    i = aEnd;
    j = bEnd;
  }
  return i == a.size() && j == b.size();
}

class Writer {
 public:
  Writer(char* data, std::size_t room, char* literals, std::vector<Group>& groups,
         bool doubleByte)
      : data_(data),
        room_(room),
        literals_(literals),
        groups_(groups),
        doubleByte_(doubleByte) {
    groups_.clear();
  }

  std::size_t Size() const { return size_; }
  // Returns the hash of the literal values written.
  std::uint64_t LiteralsHash() const {
    return XXH3_64bits_withSeed(literals_, literalsSize_, literalsHash_);
  }
  bool DoubleByte() const { return doubleByte_; }
  bool Full() const { return full_; }
  Last LastToken() const { return last_; }

  // A word: a literal when it is NULL, TRUE or FALSE as a value.
  void Word(const unsigned char* bytes, std::size_t size) {
    if (IsValueHere(bytes, size)) {
      Literal(nullptr, 0, bytes, size, true);
      return;
    }
    NoteInGroup(false);
    const std::size_t start = size_ + (NeedsBlank(Last::kWord) ? 1 : 0);
    EmitUpper(bytes, size, Last::kWord);
    // A word the cut left out of the fingerprint is no word to look back at.
    wordStart_ = start;
    wordSize_ = size_ > start ? size_ - start : 0;
    word_ = CodeOf(data_ + start, wordSize_);
  }

  // The word that starts at `at`, found as it is written: words are most
  // of a text, and a second pass over each would cost as much again.
  // Returns where it ends. Not for code page 932, nor past the room.
  std::size_t ScanWord(const unsigned char* text, std::size_t at, std::size_t size) {
    const bool blank = NeedsBlank(Last::kWord);
    if (size_ + 1 + (size - at) > room_) {
      std::size_t end = at;
      while (end < size && sql_bytes::IsWordPart(text[end])) ++end;
      Word(text + at, end - at);
      return end;
    }
    const std::size_t start = size_ + (blank ? 1 : 0);
    if (blank) data_[size_] = ' ';
    // Through a local pointer: a byte written through data_ could be size_.
    char* out = data_ + start;
    const unsigned char* wordUpper = sql_bytes::kTable.wordUpper;
    std::size_t end = at;
    do {
      *out++ = static_cast<char>(wordUpper[text[end++]]);
    } while (end < size && wordUpper[text[end]] != 0);
    const std::size_t length = end - at;
    if (IsValueHere(text + at, length)) {
      Literal(nullptr, 0, text + at, length, true);
      return end;
    }
    if (!groups_.empty()) NoteInGroup(false);
    afterRow_ = AfterRow::kNone;
    last_ = Last::kWord;
    size_ = start + length;
    wordStart_ = start;
    wordSize_ = length;
    word_ = length <= 6 ? CodeOf(data_ + start, length) : WordCode::kNone;
    return end;
  }

  void QuotedName(const unsigned char* bytes, std::size_t size) {
    NoteInGroup(false);
    Emit(bytes, size, Last::kName);
  }

  // A literal: `sign` (if any) and `bytes` are its value.
  void Literal(const unsigned char* sign, std::size_t signSize, const unsigned char* bytes,
               std::size_t size, bool upper = false) {
    // Each value after its length: one byte below 255, else 255 and eight.
    // Values go into the hash a room's worth at a time, so that the room
    // stays small however many a text has; a long one goes in alone.
    const std::size_t length = signSize + size;
    if (literalsSize_ + length + 9 > kLiteralsRoom) {
      literalsHash_ = XXH3_64bits_withSeed(literals_, literalsSize_, literalsHash_);
      literalsSize_ = 0;
      if (length + 9 > kLiteralsRoom) {
        literalsHash_ = XXH3_64bits_withSeed(&length, sizeof length, literalsHash_);
        if (signSize > 0) literalsHash_ = XXH3_64bits_withSeed(sign, signSize, literalsHash_);
        // A word's value (NULL, TRUE) is never this long: no case to fold.
        literalsHash_ = XXH3_64bits_withSeed(bytes, size, literalsHash_);
        Value(reinterpret_cast<const unsigned char*>("?"), 1, false);
        return;
      }
    }
    char* out = literals_ + literalsSize_;
    if (length < 255) {
      *out++ = static_cast<char>(length);
    } else {
      *out++ = static_cast<char>(255);
      for (int i = 0; i < 8; ++i) *out++ = static_cast<char>((std::uint64_t(length) >> (8 * i)) & 0xFF);
    }
    if (signSize > 0) *out++ = static_cast<char>(sign[0]);
    if (upper) {
      for (std::size_t i = 0; i < size; ++i) *out++ = static_cast<char>(sql_bytes::kTable.upper[bytes[i]]);
    } else {
      std::memcpy(out, bytes, size);
      out += size;
    }
    literalsSize_ = static_cast<std::size_t>(out - literals_);
    Value(reinterpret_cast<const unsigned char*>("?"), 1, false);
  }

  void Marker(const unsigned char* bytes, std::size_t size) { Value(bytes, size, true); }

  // A number or string the main loop found, in the common case: short, and
  // outside an IN list.
  void PlainLiteral(const unsigned char* bytes, std::size_t size) {
    if (size >= 255 || literalsSize_ + size + 1 > kLiteralsRoom || size_ + 2 > room_ ||
        (!groups_.empty() && groups_.back().kind == Group::kInList)) {
      Literal(nullptr, 0, bytes, size);
      return;
    }
    literals_[literalsSize_] = static_cast<char>(size);
    std::memcpy(literals_ + literalsSize_ + 1, bytes, size);
    literalsSize_ += size + 1;
    afterRow_ = AfterRow::kNone;
    if (NeedsBlank(Last::kValue)) data_[size_++] = ' ';
    data_[size_++] = '?';
    last_ = Last::kValue;
  }

  // Returns true when a sign here belongs to the number after it.
  bool SignStartsValue() const {
    switch (last_) {
      case Last::kStart:
      case Last::kOpen:
      case Last::kComma:
      case Last::kOperator:
      case Last::kCast:
      case Last::kSemicolon:
      case Last::kOther:
        return true;
      case Last::kWord:
        return LastWordIsClauseKeyword();
      default:
        return false;
    }
  }

  void Operator(const unsigned char* bytes, std::size_t size) {
    const bool cast = size == 2 && bytes[0] == ':' && bytes[1] == ':';
    NoteInGroup(false);
    Emit(bytes, size, cast ? Last::kCast : Last::kOperator);
  }

  void Open(unsigned char bracket) {
    if (groups_.size() >= kDeepestGroup) {
      // Deeper than any statement nests: written, and not followed.
      ++untracked_;
      NoteInGroup(false);
      Emit(&bracket, 1, Last::kOpen);
      return;
    }
    if (bracket == '[') {
      NoteInGroup(false);
      Emit(&bracket, 1, Last::kOpen);
      groups_.emplace_back();
      return;
    }
    const bool afterValuesWord = last_ == Last::kWord && word_ == WordCode::kValues;
    const bool inList = last_ == Last::kWord && word_ == WordCode::kIn;
    const bool nextRow = afterRow_ == AfterRow::kComma;
    NoteInGroup(false);
    Emit(&bracket, 1, Last::kOpen);
    Group group;
    if (inList) {
      group.kind = Group::kInList;
    } else if ((afterValuesWord || nextRow) && !inRow_) {
      group.kind = Group::kRow;
      if (afterValuesWord) keptRow_ = false;
      inRow_ = true;
      rowStart_ = size_;
    }
    groups_.push_back(group);
  }

  void Close(unsigned char bracket) {
    if (untracked_ > 0 || groups_.empty()) {
      if (untracked_ > 0) --untracked_;
      NoteInGroup(false);
      afterRow_ = AfterRow::kNone;
      Emit(&bracket, 1, Last::kClose);
      return;
    }
    const Group group = groups_.back();
    groups_.pop_back();
    if (group.kind == Group::kInList && group.onlyValues && !group.wantsItem &&
        group.firstItemEnd != 0) {
      // IN (?, ?, ?): its first item stands for the list.
      size_ = group.firstItemEnd;
      last_ = Last::kValue;
    }
    NoteInGroup(false);
    if (group.kind == Group::kRow) {
      inRow_ = false;
      const std::string_view row(data_ + rowStart_, size_ - rowStart_);
      if (keptRow_ &&
          SameRow(std::string_view(data_ + keptStart_, keptEnd_ - keptStart_), row, doubleByte_)) {
        // A row like the one before it: the rows stand for any number.
        size_ = keptEnd_ + 1;
        last_ = Last::kClose;
      } else {
        keptStart_ = rowStart_;
        keptEnd_ = size_;
        keptRow_ = true;
        Emit(&bracket, 1, Last::kClose);
      }
      afterRow_ = AfterRow::kRow;
      return;
    }
    afterRow_ = AfterRow::kNone;
    Emit(&bracket, 1, Last::kClose);
  }

  void Comma() {
    const bool nextRow = afterRow_ == AfterRow::kRow;
    if (!groups_.empty() && groups_.back().kind == Group::kInList) {
      Group& group = groups_.back();
      if (group.wantsItem) group.onlyValues = false;
      group.wantsItem = true;
    }
    static const unsigned char kComma = ',';
    Emit(&kComma, 1, Last::kComma);
    afterRow_ = nextRow ? AfterRow::kComma : AfterRow::kNone;
  }

  void Punctuation(unsigned char c, Last kind) {
    NoteInGroup(false);
    Emit(&c, 1, kind);
  }

 private:
  enum class AfterRow : unsigned char { kNone, kRow, kComma };

  // NULL, TRUE or FALSE, where it is a value: not after IS or NOT.
  bool IsValueHere(const unsigned char* bytes, std::size_t size) const {
    if (size != 4 && size != 5) return false;
    if (last_ == Last::kWord && (word_ == WordCode::kIs || word_ == WordCode::kNot)) return false;
    const unsigned char first = sql_bytes::kTable.upper[bytes[0]];
    if (first == 'N') return SameUpper(bytes, size, "NULL");
    if (first == 'T') return SameUpper(bytes, size, "TRUE");
    if (first == 'F') return SameUpper(bytes, size, "FALSE");
    return false;
  }

  static WordCode CodeOf(const char* word, std::size_t size) {
    switch (size) {
      case 2:
        if (word[0] == 'I' && word[1] == 'N') return WordCode::kIn;
        if (word[0] == 'I' && word[1] == 'S') return WordCode::kIs;
        return WordCode::kNone;
      case 3:
        return std::memcmp(word, "NOT", 3) == 0 ? WordCode::kNot : WordCode::kNone;
      case 5:
        return std::memcmp(word, "VALUE", 5) == 0 ? WordCode::kValues : WordCode::kNone;
      case 6:
        return std::memcmp(word, "VALUES", 6) == 0 ? WordCode::kValues : WordCode::kNone;
      default:
        return WordCode::kNone;
    }
  }

  bool LastWordIsClauseKeyword() const {
    return IsClauseKeyword(std::string_view(data_ + wordStart_, wordSize_));
  }

  bool NeedsBlank(Last next) const {
    switch (last_) {
      case Last::kStart:
      case Last::kOpen:
      case Last::kDot:
      case Last::kCast:
        return false;
      default:
        break;
    }
    switch (next) {
      case Last::kClose:
      case Last::kComma:
      case Last::kDot:
      case Last::kSemicolon:
      case Last::kCast:
        return false;
      case Last::kOpen:
        // After a name, "(" is a call's or a table's columns: none.
        if (last_ == Last::kWord) return LastWordIsClauseKeyword();
        return last_ != Last::kName && last_ != Last::kClose;
      default:
        return true;
    }
  }

  // The group open at the top learns of a token in it.
  void NoteInGroup(bool value) {
    if (groups_.empty()) return;
    Group& group = groups_.back();
    if (group.kind != Group::kInList) return;
    if (value && group.wantsItem) {
      group.wantsItem = false;
      return;
    }
    group.onlyValues = false;
  }

  void Value(const unsigned char* bytes, std::size_t size, bool marker) {
    Group* list = nullptr;
    if (!groups_.empty() && groups_.back().kind == Group::kInList) list = &groups_.back();
    const bool first = list != nullptr && list->wantsItem && list->firstItemEnd == 0;
    NoteInGroup(true);
    if (marker) {
      EmitUpper(bytes, size, Last::kValue);
    } else {
      Emit(bytes, size, Last::kValue);
    }
    if (first) list->firstItemEnd = size_;
  }

  // Writes `size` bytes with the blank before them that the layout needs.
  void Emit(const unsigned char* bytes, std::size_t size, Last kind) {
    if (kind != Last::kClose && kind != Last::kComma) afterRow_ = AfterRow::kNone;
    const bool blank = NeedsBlank(kind);
    last_ = kind;
    if (size_ + size + (blank ? 1 : 0) > room_) {
      Cut(bytes, size, blank);
      return;
    }
    if (blank) data_[size_++] = ' ';
    std::memcpy(data_ + size_, bytes, size);
    size_ += size;
  }

  void EmitUpper(const unsigned char* bytes, std::size_t size, Last kind) {
    if (kind != Last::kClose && kind != Last::kComma) afterRow_ = AfterRow::kNone;
    const bool blank = NeedsBlank(kind);
    last_ = kind;
    if (size_ + size + (blank ? 1 : 0) > room_) {
      Cut(bytes, size, blank);
      return;
    }
    if (blank) data_[size_++] = ' ';
    // Through a local pointer: a byte written through data_ could be size_.
    char* out = data_ + size_;
    const unsigned char* upper = sql_bytes::kTable.upper;
    if (!doubleByte_) {
      for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(upper[bytes[i]]);
    } else {
      for (std::size_t i = 0; i < size; ++i) {
        if (sql_bytes::IsDoubleByteLead(bytes[i]) && i + 1 < size) {
          out[i] = static_cast<char>(bytes[i]);
          ++i;
          out[i] = static_cast<char>(bytes[i]);
        } else {
          out[i] = static_cast<char>(upper[bytes[i]]);
        }
      }
    }
    size_ += size;
  }

  // The fingerprint reaches its limit: what fits of the token, and no more.
  void Cut(const unsigned char* bytes, std::size_t size, bool blank) {
    if (blank && size_ < room_) data_[size_++] = ' ';
    const std::size_t fits = std::min(size, room_ - size_);
    std::memcpy(data_ + size_, bytes, fits);
    size_ += fits;
    full_ = true;
  }

  char* data_;
  std::size_t room_;
  std::size_t size_ = 0;
  bool full_ = false;
  Last last_ = Last::kStart;
  WordCode word_ = WordCode::kNone;
  std::size_t wordStart_ = 0;
  std::size_t wordSize_ = 0;
  char* literals_;  // kLiteralsRoom bytes
  std::size_t literalsSize_ = 0;
  std::uint64_t literalsHash_ = 0;  // of the values that left the room
  std::vector<Group>& groups_;
  bool doubleByte_;
  std::size_t untracked_ = 0;  // groups open past kDeepestGroup
  bool inRow_ = false;
  bool keptRow_ = false;
  std::size_t rowStart_ = 0;   // after the "(" of the row open
  std::size_t keptStart_ = 0;  // the row kept: after its "("
  std::size_t keptEnd_ = 0;    // at its ")"
  AfterRow afterRow_ = AfterRow::kNone;
};

// Writes the next token as the tokenizer reads it; returns where it ends,
// or 0 at the end of the text.
std::size_t ReadToken(SqlTokenizer& tokens, Writer& writer) {
  const unsigned char* bytes = tokens.Bytes();
  const SqlToken kind = tokens.Next();
    const std::size_t begin = tokens.Begin();
    const std::size_t size = tokens.End() - begin;
    switch (kind) {
      case SqlToken::kEnd:
        return 0;
      case SqlToken::kWord:
        writer.Word(bytes + begin, size);
        break;
      case SqlToken::kQuotedName:
        writer.QuotedName(bytes + begin, size);
        break;
      case SqlToken::kString:
      case SqlToken::kNumber:
        writer.Literal(nullptr, 0, bytes + begin, size);
        break;
      case SqlToken::kMarker:
        writer.Marker(bytes + begin, size);
        break;
      case SqlToken::kOperator:
        if (size == 1 && (bytes[begin] == '-' || bytes[begin] == '+') &&
            writer.SignStartsValue()) {
          const std::size_t after = tokens.Position();
          if (tokens.Next() == SqlToken::kNumber) {
            writer.Literal(bytes + begin, 1, bytes + tokens.Begin(),
                           tokens.End() - tokens.Begin());
            break;
          }
          tokens.Rewind(after, SqlToken::kOperator);
        }
        writer.Operator(bytes + begin, size);
        break;
      case SqlToken::kOpen:
      case SqlToken::kOpenBracket:
        writer.Open(bytes[begin]);
        break;
      case SqlToken::kClose:
      case SqlToken::kCloseBracket:
        writer.Close(bytes[begin]);
        break;
      case SqlToken::kComma:
        writer.Comma();
        break;
      case SqlToken::kDot:
        writer.Punctuation('.', Last::kDot);
        break;
      case SqlToken::kSemicolon:
        writer.Punctuation(';', Last::kSemicolon);
        break;
      case SqlToken::kOther:
        writer.Punctuation(bytes[begin], Last::kOther);
        break;
    }
  return tokens.Position();
}


// The tokenizer's view of the token before, from what the fingerprint
// ends with: only whether it ends a name matters ("T.5" against ", .5").
SqlToken PreviousOf(Last last) {
  switch (last) {
    case Last::kWord:
      return SqlToken::kWord;
    case Last::kName:
      return SqlToken::kQuotedName;
    case Last::kClose:
      return SqlToken::kClose;
    default:
      return SqlToken::kOther;
  }
}

// Writes the tokens of the text. The tokens most texts are made of (words,
// plain numbers and strings, commas, parentheses, "=") are read here; the
// tokenizer reads the others.
void WriteTokens(SqlTokenizer& tokens, Writer& writer, std::size_t textSize, bool mysqlForm) {
  using namespace sql_bytes;
  const unsigned char* bytes = tokens.Bytes();
  const bool plain = !writer.DoubleByte() && !mysqlForm;
  std::size_t at = 0;
  while (!writer.Full()) {
    while (at < textSize && kTable.of[bytes[at]] == kBlank) ++at;
    if (at >= textSize) return;
    if (plain) {
      const unsigned char c = bytes[at];
      const unsigned char next = at + 1 < textSize ? bytes[at + 1] : 0;
      if (IsWordStart(c)) {
        if (next != '\'' && next != '&') {
          at = writer.ScanWord(bytes, at, textSize);
          continue;
        }
      } else if (IsDigit(c)) {
        std::size_t end = at + 1;
        while (end < textSize && IsDigit(bytes[end])) ++end;
        const unsigned char after = end < textSize ? bytes[end] : 0;
        if (!IsWordPart(after) && after != '.') {
          writer.PlainLiteral(bytes + at, end - at);
          at = end;
          continue;
        }
      } else if (c == '\'') {
        // A string with no backslash and no doubled quote in it; strings
        // are short, and a loop costs less than calls.
        std::size_t end = at + 1;
        while (end < textSize && bytes[end] != '\'' && bytes[end] != '\\') ++end;
        if (end < textSize && bytes[end] == '\'' &&
            (end + 1 >= textSize || bytes[end + 1] != '\'')) {
          writer.PlainLiteral(bytes + at, end + 1 - at);
          at = end + 1;
          continue;
        }
      } else if (c == ',') {
        writer.Comma();
        ++at;
        continue;
      } else if (c == '(' || c == ')') {
        if (c == '(')
          writer.Open(c);
        else
          writer.Close(c);
        ++at;
        continue;
      } else if (c == '=' && next != '>') {
        writer.Operator(bytes + at, 1);
        ++at;
        continue;
      }
    }
    tokens.Rewind(at, PreviousOf(writer.LastToken()));
    at = ReadToken(tokens, writer);
    if (at == 0) return;
  }
}

}  // namespace

std::string_view Fingerprinter::Write(std::string_view text, std::uint64_t& literals) {
  // Never longer than twice the text: one blank at most before each token.
  const std::size_t room = std::min(kFingerprintLimit, 2 * text.size() + 2);
  if (written_.size() < room) written_.resize(std::max(room, 2 * written_.size()));
  std::size_t size = 0;
  if (literals_.size() < kLiteralsRoom) literals_.resize(kLiteralsRoom);
  for (const bool mysqlForm : {false, true}) {
    SqlTokenizer tokens(text, doubleByte_, mysqlForm);
    Writer writer(written_.data(), room, literals_.data(), groups_, doubleByte_);
    WriteTokens(tokens, writer, text.size(), mysqlForm);
    size = writer.Size();
    literals = writer.LiteralsHash();
    // A backslash that escapes no quote leaves a string open at the end:
    // the text is the form where backslashes escape.
    if (mysqlForm || !tokens.OpenAtEnd() || !tokens.SawBackslashInQuotes()) break;
  }
  return std::string_view(written_.data(), size);
}

std::uint64_t Fingerprint(std::string_view text, std::string& out, bool doubleByte) {
  Fingerprinter fingerprinter;
  fingerprinter.SetDoubleByte(doubleByte);
  std::uint64_t literals = 0;
  out.assign(fingerprinter.Write(text, literals));
  return literals;
}

}  // namespace qxtrace
