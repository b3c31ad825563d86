/*
 * Splits a line in a single pass over its characters, undoing quotes and escapes on the way. The
 * characters of a word go to its key until the first unquoted equals sign, and from then on both
 * to the whole value and to the current field. Finished words are appended to the caller's list,
 * so those before a faulty word remain there on failure.
 */
#include "session_tokens.h"

#include <ctype.h>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool SplitSessionLine(const std::string& line, std::vector<SessionWord>* words,
                      std::string* error) {
  size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    if (at >= line.size() || line[at] == '#') return true;

    SessionWord word;
    std::string* part = &word.key;
    std::string field;
    bool fieldQuoted = false;
    bool inQuotes = false;
    while (at < line.size()) {
      char c = line[at];
      if (!inQuotes && (c == ' ' || c == '\t' || c == '\r')) break;
      ++at;
      if (c == '"') {
        inQuotes = !inQuotes;
        fieldQuoted = true;
        continue;
      }
      if (inQuotes && c == '\\') {
        // A backslash at the end of the line leaves the quote open, so the check after the loop
        // reports it.
        if (at >= line.size()) break;
        char e = line[at++];
        switch (e) {
          case 'r':
            c = '\r';
            break;
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case '"':
          case '\\':
            c = e;
            break;
          case 'x': {
            int high = at < line.size() ? HexDigit(line[at]) : -1;
            int low = at + 1 < line.size() ? HexDigit(line[at + 1]) : -1;
            if (high < 0 || low < 0) {
              *error = "\\x needs two hexadecimal digits";
              return false;
            }
            c = static_cast<char>(high * 16 + low);
            at += 2;
            break;
          }
          default:
            *error = std::string("unknown escape \\") + e;
            return false;
        }
      } else if (!inQuotes && c == '=' && !word.hasValue) {
        word.hasValue = true;
        part = &word.value;
        // Quotes around the key must not mark the first field of the value as quoted.
        fieldQuoted = false;
        continue;
      } else if (!inQuotes && c == ',' && word.hasValue) {
        // For k="x,y",z the fields are x,y (quoted) and z (unquoted), while the value keeps both
        // commas.
        word.fields.push_back(field);
        word.fieldQuoted.push_back(fieldQuoted);
        field.clear();
        fieldQuoted = false;
        word.value += c;
        continue;
      }
      *part += c;
      if (word.hasValue) field += c;
    }
    if (inQuotes) {
      *error = "a quote is not closed";
      return false;
    }
    if (word.hasValue) {
      // No comma follows the last field, so it is stored here; k= yields one empty field.
      word.fields.push_back(field);
      word.fieldQuoted.push_back(fieldQuoted);
    }
    word.original = word.key;
    for (char& k : word.key) k = static_cast<char>(tolower(static_cast<unsigned char>(k)));
    words->push_back(word);
  }
}
