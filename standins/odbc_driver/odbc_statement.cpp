/*
 * Runs the host's one current statement on a handle that it uses but does not free. A prepare
 * drops all that belonged to the statement before; binding copies the inputs, and an execute binds
 * them afresh and runs. The result columns are described on first need, after the prepare or the
 * execute, and kept until the next drop. A fetch runs the statement itself if nothing has, loads a
 * row into these columns and publishes them in the block in the form the request wants. Failures
 * go into the block, and later steps stop on them.
 */
#include "odbc_statement.h"

#include <sqlext.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "dbi_names.h"
#include "host_layout.h"
#include "request_outcome.h"
#include "wide_text.h"

namespace {

// Statements that leave the tables and their columns as they are.
bool KeepsCatalogue(const std::string& text) {
  // Blanks and opening parentheses are skipped, so "(select 1)" keeps the catalogue while "CREATE
  // TABLE t" does not. A text that starts with a comment matches no word and counts as a change,
  // which only makes the catalogue forget what it knows.
  size_t start = text.find_first_not_of(" \t\r\n(");
  if (start == std::string::npos) return true;
  for (const char* keeping : {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE", "WITH"}) {
    if (_strnicmp(text.c_str() + start, keeping, strlen(keeping)) == 0) return true;
  }
  return false;
}

// A text attribute of a result column, in UTF-8.
std::string Attribute(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field) {
  // The text stays empty when the driver does not give the attribute, and callers take that as
  // "none".
  char text[256] = {0};
  SQLSMALLINT length = 0;
  SQLColAttribute(statement, column, field, text, sizeof text - 1, &length, 0);
  return text;
}

// Ignores case. The result points into `columns`, so it holds only as long as that list is
// unchanged; 0 stands for no list or no such column.
const CatalogueColumn* FindColumn(const std::vector<CatalogueColumn>* columns,
                                  const std::string& name) {
  if (columns == 0) return 0;
  for (const CatalogueColumn& column : *columns) {
    if (_stricmp(column.name.c_str(), name.c_str()) == 0) return &column;
  }
  return 0;
}

// The row stands in the host's records, but a value in it is not whole:
// the fetch says so with the return code of a success with information.
void ReportCut(unsigned char* block, const std::vector<std::string>& columns) {
  std::string names;
  for (const std::string& name : columns) names += (names.empty() ? "" : ", ") + name;
  char limit[32];
  _snprintf(limit, sizeof limit - 1, "%lu", kLongestValue);
  limit[sizeof limit - 1] = 0;
  StoreFailure(block, kSucceededWithInfo, 0,
               "ODBC driver: [01004] values cut to " + std::string(limit) + " bytes: " + names);
}

}  // namespace

// Takes the records out of the block before the columns behind them are destroyed. The handle
// loses its cursor, column bindings and parameters but stays allocated for the next prepare.
void OdbcStatement::Drop(unsigned char* block) {
  if (results_) results_->Unpublish(block);
  results_.reset();
  inputs_.Clear();
  if (prepared_) {
    SQLFreeStmt(statement_, SQL_CLOSE);
    SQLFreeStmt(statement_, SQL_UNBIND);
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
  }
  prepared_ = executed_ = false;
  rowsFetched_ = rowsAffected_ = 0;
}

void OdbcStatement::Prepare(unsigned char* block) {
  Drop(block);
  std::string text = Utf8FromAnsi(GetPointer<char>(block, BlockField::FirstArgument));
  // Decided here from the text, which is not kept; Run uses the answer after each execute.
  changesCatalogue_ = !KeepsCatalogue(text);
  SQLRETURN result = SQLPrepare(statement_, reinterpret_cast<SQLCHAR*>(&text[0]),
                                static_cast<SQLINTEGER>(text.size()));
  if (!OdbcSucceeded(block, result, SQL_HANDLE_STMT, statement_)) return;
  prepared_ = true;
  // DBI_PREPARE_WITHPARM brings its bind variables along.
  if (GetInt(block, BlockField::Command) == DBI_PREPARE_WITHPARM) BindInputs(block);
}

bool OdbcStatement::HasStatement(unsigned char* block) {
  if (prepared_) return true;
  StoreFailure(block, kRequestFailed, 0, "ODBC driver: no statement is prepared");
  return false;
}

void OdbcStatement::BindInputs(unsigned char* block) {
  if (!HasStatement(block)) return;
  std::string problem;
  if (!inputs_.Take(GetPointer<void>(block, BlockField::SecondArgument), &problem)) {
    StoreFailure(block, kRequestFailed, 0, "ODBC driver: " + problem);
  }
}

bool OdbcStatement::Run(unsigned char* block) {
  // An open cursor from the run before would make SQLExecute fail. The parameters are reset as
  // well and bound again from the copies.
  SQLFreeStmt(statement_, SQL_CLOSE);
  SQLFreeStmt(statement_, SQL_RESET_PARAMS);
  SQLRETURN result = inputs_.Bind(statement_);
  if (SQL_SUCCEEDED(result)) result = SQLExecute(statement_);
  // Set even if the run failed, so that a following fetch does not quietly execute the statement a
  // second time.
  executed_ = true;
  rowsFetched_ = rowsAffected_ = 0;
  // An UPDATE or DELETE that matches no row runs with SQL_NO_DATA: a
  // success that touched nothing.
  bool touchedNothing = result == SQL_NO_DATA;
  if (!touchedNothing && !OdbcSucceeded(block, result, SQL_HANDLE_STMT, statement_)) return false;
  SQLLEN rows = 0;
  // A driver that does not know the number gives -1, which leaves the count at 0.
  if (!touchedNothing && SQL_SUCCEEDED(SQLRowCount(statement_, &rows)) && rows > 0) {
    rowsAffected_ = rows;
  }
  if (changesCatalogue_) catalogue_->Forget();
  return true;
}

void OdbcStatement::Execute(unsigned char* block) {
  if (HasStatement(block)) Run(block);
}

// Describes the columns once and keeps them until Drop. On a failure nothing is kept, so the next
// request tries again. A statement without a result set gives an object with no columns, not 0.
ResultColumns* OdbcStatement::Results(unsigned char* block) {
  if (results_) return results_.get();
  SQLSMALLINT count = 0;
  SQLRETURN result = SQLNumResultCols(statement_, &count);
  if (!OdbcSucceeded(block, result, SQL_HANDLE_STMT, statement_)) return 0;
  std::vector<ResultColumn> columns;
  for (SQLUSMALLINT c = 1; c <= count; ++c) {
    char name[256] = {0};
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    result = SQLDescribeCol(statement_, c, reinterpret_cast<SQLCHAR*>(name), sizeof name - 1,
                            &nameLength, &sqlType, &size, &digits, &nullable);
    if (!OdbcSucceeded(block, result, SQL_HANDLE_STMT, statement_)) return 0;
    std::string typeName = Attribute(statement_, c, SQL_DESC_TYPE_NAME);
    // The SQLite driver calls every column nullable and DECIMAL a varchar;
    // the catalogue knows the declared type and NOT NULL.
    std::string table = Attribute(statement_, c, SQL_DESC_BASE_TABLE_NAME);
    // The column's name in its table, not the one in the result: for "SELECT id AS n" the
    // catalogue is searched for "id". An expression has no table and skips the search.
    std::string baseColumn = Attribute(statement_, c, SQL_DESC_BASE_COLUMN_NAME);
    const CatalogueColumn* declared =
        table.empty() ? 0 : FindColumn(catalogue_->ColumnsOf(table), baseColumn);
    ResultColumn column;
    column.name = AnsiFromUtf8(name, -1);
    column.typeText = AnsiFromUtf8(typeName.c_str(), -1);
    // Negative ODBC types keep their 32-bit pattern: SQL_WVARCHAR, -9, becomes 4294967287.
    column.dbmsType = static_cast<uint32_t>(static_cast<int32_t>(sqlType));
    column.columnNumber = declared != 0 ? declared->ordinal : 0;
    column.notNull = declared != 0 && declared->notNull;
    SQLLEN isUnsigned = SQL_FALSE;
    SQLColAttribute(statement_, c, SQL_DESC_UNSIGNED, 0, 0, 0, &isUnsigned);
    // The catalogue's type name goes before the driver's, while SQL type, size and digits come
    // from the describe.
    column.type = ChooseHostColumnType(
        DescribedColumn{declared != 0 ? declared->declaredType : typeName, sqlType,
                        static_cast<unsigned long>(size), digits, isUnsigned == SQL_TRUE});
    columns.push_back(column);
  }
  results_.reset(new ResultColumns(std::move(columns)));
  return results_.get();
}

void OdbcStatement::Describe(unsigned char* block) {
  if (!HasStatement(block)) return;
  ResultColumns* results = Results(block);
  if (results != 0) results->PublishColumnList(block);
}

void OdbcStatement::SelectItems(unsigned char* block) {
  if (!HasStatement(block)) return;
  ResultColumns* results = Results(block);
  if (results != 0) PutInt(block, BlockField::ResultSlot, results->Count());
}

void OdbcStatement::SelectBuffer(unsigned char* block) {
  if (!HasStatement(block)) return;
  ResultColumns* results = Results(block);
  if (results != 0) results->PublishSelectBuffer(block);
}

// Loads one row and publishes it. The columns are described after the run, if no earlier request
// has done so, and must exist before LoadRow can fill them.
void OdbcStatement::Fetch(unsigned char* block, bool intoSelectBuffer) {
  if (!HasStatement(block)) return;
  if (!executed_ && !Run(block)) return;
  ResultColumns* results = Results(block);
  if (results == 0) return;
  if (results->Count() == 0) {
    StoreFailure(block, kRequestFailed, 0, "ODBC driver: the statement returns no rows");
    return;
  }
  SQLRETURN result = SQLFetch(statement_);
  // Asked before OdbcSucceeded, because the end of the rows is an outcome of its own and not an
  // ODBC error.
  if (result == SQL_NO_DATA) {
    StoreFailure(block, kEndOfRows, 0, "");
    return;
  }
  if (!OdbcSucceeded(block, result, SQL_HANDLE_STMT, statement_)) return;
  std::vector<std::string> cutColumns;
  result = results->LoadRow(statement_, &cutColumns);
  if (!OdbcSucceeded(block, result, SQL_HANDLE_STMT, statement_)) return;
  // Counted only once the row is loaded; AffectedRows reports this number for a query.
  ++rowsFetched_;
  if (intoSelectBuffer) {
    results->PublishSelectBuffer(block);
  } else {
    results->PublishColumnList(block);
  }
  // Comes last: the cut row is published like any other, and the block then tells which columns
  // are not whole.
  if (!cutColumns.empty()) ReportCut(block, cutColumns);
}

// After three fetched rows a query gives 3; an UPDATE that changed five rows gives 5. Both counts
// start again at 0 with each run.
void OdbcStatement::AffectedRows(unsigned char* block) {
  // A query counts the rows fetched so far, a change the rows it touched.
  long rows = results_ && results_->Count() > 0 ? rowsFetched_ : rowsAffected_;
  PutInt(block, BlockField::ResultSlot, static_cast<int32_t>(rows));
}
