/*
 * Holds the table of titles and the ways to look one up. An id is a row's position in the table,
 * so moving rows changes ids, and the functions here find their rows by name rather than by
 * number. FindTitle goes through an index by length, built on first use, while the lookup that
 * ignores case scans the table. The functions for single titles keep the id they found, and
 * TitleOfSilentLabel maps command labels onto those same ids.
 */
#include "format/titles.h"

#include <vector>

namespace qxtrace {

namespace {

constexpr std::uint16_t kStatementUse = kActsOnStatement;

}  // namespace

// Every title the module writes, and the names of the requests that write
// none. Several commands share a title; one row serves them all.
const Title kTitleTable[] = {
    {"COMMIT", 0},
    {"COMPILE", kOpensStatement},
    {"CONNECT", kConnect},
    {"DISCONNECT", 0},
    {"EXECUTE", kMaybeStatement | kStatementUse | kExecute},
    {"ROLLBACK", 0},
    {"TABLE LIST", 0},
    {"TABLE INFORMATION", 0},
    {"COLUMNS INFORMATION", 0},
    {"PREPARE", kMaybeStatement | kStatementUse},
    {"DESCRIBE", kStatementUse},
    {"FETCH NEXT", kFetch | kStatementUse},
    {"PROCEDURE DESCRIBE", kStatementUse},
    {"LOGIN", 0},
    {"GET AFFECTED ROWS", kStatementUse},
    {"OPEN CURSOR", 0},
    {"BEGIN TRANSACTION", 0},
    {"UNIQUE KEY CHECK", 0},
    {"COLUMN_INFO", 0},
    {"DIALOG CONNECT", kConnect},
    {"GET EXTENDED ATTRIBUTES", 0},
    {"CANCEL", kStatementUse},
    {"PROCEDURE LIST", 0},
    {"PROCEDURE SOURCE", 0},
    {"PROCEDURE PREPARE", kOpensStatement},
    {"OUTERJOIN_SYNTAX", 0},
    {"NEXT RESULT SET", kStatementUse},
    {"VIEW SOURCE", 0},
    {"VALIDATE TABLE", 0},
    {"BLOB READ", 0},
    {"BLOB UPDATE", 0},
    {"FETCH FIRST", kFetch | kStatementUse},
    {"FETCH PREVIOUS", kFetch | kStatementUse},
    {"FETCH RANDOM", kFetch | kStatementUse},
    {"FETCH RELATIVE", kFetch | kStatementUse},
    {"FETCH LAST", kFetch | kStatementUse},
    {"DBPARM CHANGED", 0},
    {"PRIMARY KEY RETRIEVE", 0},
    {"FOREIGN KEY RETRIEVE", 0},
    {"PRIMARY KEY REFERENCES", 0},
    {"SHUTDOWN DATABASE INTERFACE", kShutdown},
    {"PREPARE WITH BIND VARIABLES", kOpensStatement | kInlineBinds},
    {"BIND VALUES", kStatementUse},
    {"EXECUTE REMOTE PROCEDURE", kProcedureCall},
    {"BIND SELECT OUTPUT BUFFER (Gridlet)", kStatementUse},
    {"GET NUMBER OF COLUMNS SELECTED", kStatementUse},
    {"DESCRIBE SELECT", kStatementUse},
    {"BIND SELECT OUTPUT BUFFER (Corvane)", kStatementUse},
    {"DATE_STRING", 0},
    {"DBHANDLE", 0},
    // Not titles of the trace: a host's message line has none.
    {"(message)", 0},
};

// TitleAt uses this count to bound an id, and one past the end reads the last row. kNoTitle would
// therefore show as "(message)", so callers must test for it before they ask for a name.
const std::size_t kTitleTableSize = sizeof kTitleTable / sizeof kTitleTable[0];

namespace {

// Compares row by row without the index; the functions below that call it keep the result, so each
// name is searched for once.
TitleId IdOf(std::string_view name) {
  for (std::size_t i = 0; i < kTitleTableSize; ++i) {
    if (kTitleTable[i].name == name) return static_cast<TitleId>(i);
  }
  return kNoTitle;
}

// Titles by length, so that a line's title is found with a few compares.
struct TitlesByLength {
  // The position is the title's length, and FindTitle must keep the same limit of 64. A row with a
  // longer name would be left out of this index, though the scans of the table would still find
  // it.
  std::vector<TitleId> byLength[64];
  TitlesByLength() {
    for (std::size_t i = 0; i < kTitleTableSize; ++i) {
      const std::size_t length = kTitleTable[i].name.size();
      if (length > 0 && length < 64) byLength[length].push_back(static_cast<TitleId>(i));
    }
  }
};

const TitlesByLength& Lookup() {
  // A local static is built once even when several threads make the first call together, and it is
  // only read afterwards.
  static const TitlesByLength lookup;
  return lookup;
}

// Changes ASCII letters only, so the result does not depend on the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::size_t TitleCount() { return kTitleTableSize; }

TitleId FindTitle(std::string_view name) {
  // The length is checked before it serves as an index. For "CANCEL" only the two titles of six
  // letters, COMMIT and CANCEL, are compared.
  if (name.empty() || name.size() >= 64) return kNoTitle;
  for (TitleId id : Lookup().byLength[name.size()]) {
    if (kTitleTable[id].name == name) return id;
  }
  return kNoTitle;
}

TitleId FindTitleIgnoringCase(std::string_view name) {
  for (std::size_t i = 0; i < kTitleTableSize; ++i) {
    const std::string_view title = kTitleTable[i].name;
    // Equal lengths are required first, which also keeps name[k] in range below.
    if (title.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < title.size() && same; ++k) same = Upper(title[k]) == Upper(name[k]);
    if (same) return static_cast<TitleId>(i);
  }
  return kNoTitle;
}

bool IsKnownTitle(std::string_view text) {
  const TitleId id = FindTitle(text);
  // The table's row for a host's message is found like the others, but no trace line opens with
  // it, so it is excluded here and in KnownTitles.
  return id != kNoTitle && id != MessageTitle();
}

std::vector<std::string_view> KnownTitles() {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < kTitleTableSize; ++i) {
    if (static_cast<TitleId>(i) != MessageTitle()) names.push_back(kTitleTable[i].name);
  }
  return names;
}

TitleId ConnectTitle() {
  // The name must match its row exactly: if the row were renamed alone, kNoTitle would be kept for
  // the whole run.
  static const TitleId id = IdOf("CONNECT");
  return id;
}
TitleId DialogConnectTitle() {
  static const TitleId id = IdOf("DIALOG CONNECT");
  return id;
}
TitleId BindValuesTitle() {
  static const TitleId id = IdOf("BIND VALUES");
  return id;
}
TitleId MessageTitle() {
  static const TitleId id = IdOf("(message)");
  return id;
}

TitleId TitleOfSilentLabel(std::string_view dbiName) {
  // Labels are compared exactly, case included, and a label not listed here gives kNoTitle.
  if (dbiName == "DBI_BIND_FOR_INPUT_PARMS") return BindValuesTitle();
  if (dbiName == "DBI_DEBUG_MESSAGE") return MessageTitle();
  if (dbiName == "DBI_CHECK_TABLE") return FindTitle("VALIDATE TABLE");
  if (dbiName == "DBI_DIALOG_CONNECT") return DialogConnectTitle();
  return kNoTitle;
}

}  // namespace qxtrace
