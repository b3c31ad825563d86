/*
 * Reads one SQL text into an SqlStatement without running it. ParseSqlStatement trims the text,
 * compares its first words in upper case and passes SELECT to ParseSelect, and INSERT INTO, UPDATE
 * and DELETE FROM to ParseWrite. Both look the table up among the sample tables; the first then
 * lists column indexes, the second sets a row count. The first problem met ends the parse through
 * Invalid, with a code and a message.
 */
#include "sql_statement.h"

#include <ctype.h>
#include <string.h>

namespace {

// The DBMS's codes for a statement it cannot run.
enum : int32_t { kSyntaxError = 1001, kNoSuchTable = 1002, kNoSuchColumn = 1003 };

// Keeps the length, so a position found in the upper-case text holds in the original too;
// ParseSelect cuts the original by it.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r\n;");
  return last >= first ? text.substr(first, last - first + 1) : "";
}

// Names in messages are cut so that a message fits the host's error text.
std::string Shown(const std::string& name) {
  return name.size() <= 64 ? name : name.substr(0, 64) + "...";
}

SqlStatement Invalid(int32_t code, const std::string& message) {
  SqlStatement statement;
  statement.dbmsCode = code;
  statement.errorText = "SAMPLE-" + std::to_string(code) + ": " + message;
  return statement;
}

// Splits the words of `text` (blanks, tabs and line breaks between them).
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos) break;
    size_t end = text.find_first_of(" \t\r\n", at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  return words;
}

// The table word: up to a blank, a comma, a parenthesis or a semicolon.
std::string TableWord(const std::string& word) {
  // INSERT INTO EMP(ID) has the word EMP(ID), which gives EMP. A word that starts with one of
  // these characters gives an empty name, which TableNotFound reports as a syntax error.
  size_t end = word.find_first_of(",;(");
  return end == std::string::npos ? word : word.substr(0, end);
}

SqlStatement TableNotFound(const std::string& name) {
  if (name.empty()) return Invalid(kSyntaxError, "table name expected");
  return Invalid(kNoSuchTable, "table " + Shown(name) + " does not exist");
}

SqlStatement ParseSelect(const std::string& text, const std::string& upper) {
  // The select list runs from after SELECT to the word FROM.
  size_t from = std::string::npos;
  // FROM counts only with white space on both sides, so a name such as FROM_DATE is passed over
  // and a FROM at the very end is not found.
  for (size_t at = upper.find("FROM"); at != std::string::npos; at = upper.find("FROM", at + 1)) {
    bool before = at > 0 && isspace(static_cast<unsigned char>(upper[at - 1]));
    bool after = at + 4 < upper.size() && isspace(static_cast<unsigned char>(upper[at + 4]));
    if (before && after) {
      from = at;
      break;
    }
  }
  if (from == std::string::npos) return Invalid(kSyntaxError, "FROM expected");
  // Only the first word after FROM is used; the rest, a WHERE included, is ignored.
  std::vector<std::string> rest = Words(text.substr(from + 4));
  std::string tableName = rest.empty() ? "" : TableWord(rest[0]);
  const SampleTable* table = FindSampleTable(tableName.c_str());
  if (table == 0) return TableNotFound(tableName);

  SqlStatement statement;
  statement.kind = StatementKind::Select;
  statement.table = table;
  // For SELECT ID FROM EMP, from is 10 and the list is the 4 characters after SELECT. The blank
  // needed before FROM keeps from at 7 or more, so the length cannot wrap.
  std::string list = text.substr(6, from - 6);
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    std::string item =
        Trim(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    // Blanks inside are dropped so that count ( * ) matches COUNT(*); a column is looked up by
    // item, which keeps them.
    std::string squeezed;
    for (char c : Upper(item)) {
      if (!isspace(static_cast<unsigned char>(c))) squeezed += c;
    }
    if (squeezed == "*") {
      for (int i = 0; i < table->columnCount; ++i) statement.columns.push_back(i);
    } else if (squeezed == "COUNT(*)") {
      statement.columns.push_back(kCountStar);
    } else if (item.empty()) {
      // Two commas in a row, a comma just before FROM or an empty list end here.
      return Invalid(kSyntaxError, "column name expected");
    } else {
      int index = FindSampleColumn(*table, item.c_str());
      if (index < 0) {
        return Invalid(kNoSuchColumn,
                       "column " + Shown(item) + " does not exist in " + table->name);
      }
      statement.columns.push_back(index);
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return statement;
}

SqlStatement ParseWrite(const std::vector<std::string>& words, size_t tableWord,
                        const std::string& upper) {
  std::string tableName = words.size() > tableWord ? TableWord(words[tableWord]) : "";
  const SampleTable* table = FindSampleTable(tableName.c_str());
  if (table == 0) return TableNotFound(tableName);
  SqlStatement statement;
  statement.kind = StatementKind::Write;
  statement.table = table;
  bool filtered = false;
  // WHERE is seen only as a word of its own, and its condition is not evaluated.
  for (const std::string& word : Words(upper)) filtered = filtered || word == "WHERE";
  // DELETE FROM EMP reports 4 rows, the whole table; with a WHERE, or for an INSERT, it is 1. The
  // table itself stays as it is.
  statement.rowsWritten = words[0].size() == 6 && Upper(words[0]) == "INSERT" ? 1
                          : filtered                                          ? 1
                                                                              : table->rowCount;
  return statement;
}

}  // namespace

SqlStatement ParseSqlStatement(const char* text) {
  std::string trimmed = Trim(text != 0 ? text : "");
  std::string upper = Upper(trimmed);
  std::vector<std::string> words = Words(upper);
  if (words.empty()) return Invalid(kSyntaxError, "empty statement");
  const std::string& verb = words[0];
  // The upper-case words serve for comparisons; table names come from the trimmed original, so
  // that errors show the caller's spelling.
  if (verb == "SELECT") return ParseSelect(trimmed, upper);
  if (verb == "INSERT" && words.size() > 1 && words[1] == "INTO")
    return ParseWrite(Words(trimmed), 2, upper);
  if (verb == "UPDATE") return ParseWrite(Words(trimmed), 1, upper);
  if (verb == "DELETE" && words.size() > 1 && words[1] == "FROM")
    return ParseWrite(Words(trimmed), 2, upper);
  return Invalid(kSyntaxError, "syntax error at " + Shown(Words(trimmed)[0]));
}
