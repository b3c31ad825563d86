/*
 * Maps a command code and the level bits to a constant phrase, keeping no state. OperationTitle
 * asks FixedTitle first, and the level counts just for codes that the fixed table leaves out; a
 * code found in neither gives the empty text. The results point to string literals, so a caller
 * must neither free nor change them.
 */
#include "vocabulary/operation_titles.h"

namespace {

// Titles that every level gives, for codes 1 to 248; a null pointer for the
// others.
const char* FixedTitle(int32_t code) {
  // Several codes share a phrase, so a title cannot be turned back into its code: 5, 26, 88, 102
  // and 245 all give EXECUTE.
  switch (code) {
    // The labels are bare numbers, so a code that changes in the command enumeration has to be
    // changed here by hand as well.
    case 1:  // DBI_COMMIT
      return "COMMIT";
    case 2:  // DBI_COMPILE
      return "COMPILE";
    case 3:  // DBI_CONNECT
      return "CONNECT";
    case 4:  // DBI_DISCONNECT
      return "DISCONNECT";
    case 5:  // DBI_EXECUTE
      return "EXECUTE";
    case 6:  // DBI_ROLLBACK
      return "ROLLBACK";
    case 7:  // DBI_DATABASE_INFO
      return "TABLE LIST";
    case 8:  // DBI_TABLE_INFO
      return "TABLE INFORMATION";
    case 9:  // DBI_COLUMNS_INFO
      return "COLUMNS INFORMATION";
    case 21:  // DBI_PREPARE
      return "PREPARE";
    case 22:  // DBI_DESCRIBE
      return "DESCRIBE";
    case 23:  // DBI_FETCHNEXT
      return "FETCH NEXT";
    case 26:  // DBI_DYN_EXECUTE
      return "EXECUTE";
    case 30:  // DBI_PROC_DESCRIBE
      return "PROCEDURE DESCRIBE";
    case 35:  // DBI_LOGIN
      return "LOGIN";
    case 38:  // DBI_GET_AFFECTED_ROWS
      return "GET AFFECTED ROWS";
    case 52:  // DBI_CURSOR_CONNECT
      return "OPEN CURSOR";
    case 56:  // DBI_RTFETCHNEXT
      return "FETCH NEXT";
    case 58:  // DBI_START_TRAN
      return "BEGIN TRANSACTION";
    case 61:  // DBI_UNIQUE_KEY
      return "UNIQUE KEY CHECK";
    case 64:  // DBI_COLUMN_INFO
      return "COLUMN_INFO";
    case 67:  // DBI_DIALOG_CONNECT
      return "CONNECT";
    case 70:  // DBI_COMPLETE_TABLE_INFO
      return "GET EXTENDED ATTRIBUTES";
    case 71:  // DBI_CANCEL
      return "CANCEL";
    case 73:  // DBI_PROC_INFO
      return "PROCEDURE LIST";
    case 74:  // DBI_PROC_TEXT
      return "PROCEDURE SOURCE";
    case 75:  // DBI_PROC_PREPARE
      return "PROCEDURE PREPARE";
    case 76:  // DBI_PARSE
      return "PREPARE";
    case 84:  // DBI_OUTERJOIN_SYNTAX
      return "OUTERJOIN_SYNTAX";
    case 86:  // DBI_PARSE_ONLY
      return "PREPARE";
    case 88:  // DBI_RUNTIME_EXECUTE
      return "EXECUTE";
    case 96:  // DBI_GET_NEXT_RESULT_SET
      return "NEXT RESULT SET";
    case 97:  // DBI_VIEW_TEXT
      return "VIEW SOURCE";
    case 102:  // DBI_GL_EXECUTE
      return "EXECUTE";
    case 111:  // DBI_CHECK_TABLE
      return "VALIDATE TABLE";
    case 120:  // DBI_READ_BLOB
      return "BLOB READ";
    case 121:  // DBI_WRITE_BLOB
      return "BLOB UPDATE";
    case 164:  // DBI_FETCH_FIRST
      return "FETCH FIRST";
    case 165:  // DBI_FETCH_PREV
      return "FETCH PREVIOUS";
    case 166:  // DBI_FETCH_RANDOM
      return "FETCH RANDOM";
    case 167:  // DBI_FETCH_RELATIVE
      return "FETCH RELATIVE";
    case 168:  // DBI_FETCH_LAST
      return "FETCH LAST";
    case 170:  // DBI_NEW_DBPARM
      return "DBPARM CHANGED";
    case 199:  // DBI_PRIMARYKEY_RETRIEVE
      return "PRIMARY KEY RETRIEVE";
    case 200:  // DBI_FOREIGNKEY_RETRIEVE
      return "FOREIGN KEY RETRIEVE";
    case 210:  // DBI_PRIMARYKEY_REFERENCES
      return "PRIMARY KEY REFERENCES";
    case 219:  // DBI_SHUTDOWN_INTERFACE
      return "SHUTDOWN DATABASE INTERFACE";
    case 224:  // DBI_PREPARE_WITHPARM
      return "PREPARE WITH BIND VARIABLES";
    case 243:  // DBI_PREPARE_FOR_INPUT_PARMS
      return "PREPARE WITH BIND VARIABLES";
    case 244:  // DBI_BIND_FOR_INPUT_PARMS
      return "BIND VALUES";
    case 245:  // DBI_EXEC_FOR_INPUT_PARMS
      return "EXECUTE";
    case 248:  // DBI_RPC_EXECUTE
      return "EXECUTE REMOTE PROCEDURE";
    default:
      // Null rather than the empty text tells OperationTitle to go on to the codes that depend on
      // the level.
      return nullptr;
  }
}

}  // namespace

const char* OperationTitle(int32_t code, uint32_t level) {
  // A fixed title wins at every level: a code added to the switch never reaches the level tests
  // below.
  if (const char* title = FixedTitle(code)) return title;
  // The two masks are tested independently, so level 6 opens both groups. At level 2, codes 49 and
  // 226 pass by here and end with the empty text.
  if (level & 4) {
    if (code == 49) return "DATE_STRING";  // DBI_DATE_STRING
    if (code == 226) return "DBHANDLE";    // DBI_DBHANDLE
  }
  // This tests the value 2, so level 3 passes as well as level 2, while at level 4 code 53 ends
  // with the empty text.
  if (level & 2) {
    if (code == 25) return "BIND SELECT OUTPUT BUFFER (Gridlet)";  // DBI_SELBIND
    if (code == 53) return "GET NUMBER OF COLUMNS SELECTED";       // DBI_GET_SELECT_ITEMS
    if (code == 54) return "DESCRIBE SELECT";                      // DBI_GET_SELECT_INFO
    if (code == 55) return "BIND SELECT OUTPUT BUFFER (Corvane)";  // DBI_BIND_SELECT_BUFFER
  }
  // Codes whose level bit is not set arrive here along with codes that have no title, and the
  // result does not tell the two apart.
  return "";
}
