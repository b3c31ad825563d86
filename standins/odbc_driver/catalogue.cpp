/*
 * Runs ODBC's catalogue functions on one statement handle that every query shares. ColumnsOf turns
 * the rows of SQLColumns into a list kept per table name, while the two counts ask ODBC anew each
 * time and leave the walk over the rows to CountRows. Because the handle is shared, each query
 * first closes the cursor that an earlier one may have left open.
 */
#include "catalogue.h"

#include <sqlext.h>

namespace {

// Result columns of SQLColumns.
enum : SQLUSMALLINT { kColumnName = 4, kTypeName = 6, kNullable = 11, kOrdinal = 17 };

SQLCHAR* Plain(const std::string& text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

}  // namespace

const std::vector<CatalogueColumn>* Catalogue::ColumnsOf(const std::string& table) {
  auto known = tables_.find(table);
  if (known != tables_.end()) return &known->second;
  SQLFreeStmt(statement_, SQL_CLOSE);
  SQLRETURN result = SQLColumns(statement_, 0, 0, 0, 0, Plain(table), SQL_NTS, 0, 0);
  if (!SQL_SUCCEEDED(result)) return 0;
  std::vector<CatalogueColumn> columns;
  while (SQL_SUCCEEDED(result = SQLFetch(statement_))) {
    char name[256] = {0}, type[256] = {0};
    SQLSMALLINT nullable = SQL_NULLABLE;
    SQLINTEGER ordinal = 0;
    SQLLEN length;
    // The columns are read in rising order, since many ODBC drivers do not let SQLGetData go back
    // to an earlier one.
    SQLGetData(statement_, kColumnName, SQL_C_CHAR, name, sizeof name - 1, &length);
    SQLGetData(statement_, kTypeName, SQL_C_CHAR, type, sizeof type - 1, &length);
    SQLGetData(statement_, kNullable, SQL_C_SSHORT, &nullable, 0, &length);
    SQLGetData(statement_, kOrdinal, SQL_C_SLONG, &ordinal, 0, &length);
    columns.push_back(
        CatalogueColumn{name, type, nullable == SQL_NO_NULLS, static_cast<unsigned>(ordinal)});
  }
  SQLFreeStmt(statement_, SQL_CLOSE);
  // The pointer stays good while other tables are added, since a map does not move its elements;
  // Forget ends it.
  return &(tables_[table] = std::move(columns));
}

SQLRETURN Catalogue::CountTables(const std::string& table, long* count) {
  SQLFreeStmt(statement_, SQL_CLOSE);
  SQLRETURN result =
      SQLTables(statement_, 0, 0, 0, 0, Plain(table), SQL_NTS, Plain("TABLE,VIEW"), SQL_NTS);
  return SQL_SUCCEEDED(result) ? CountRows(count) : result;
}

SQLRETURN Catalogue::CountColumns(const std::string& table, long* count) {
  SQLFreeStmt(statement_, SQL_CLOSE);
  SQLRETURN result = SQLColumns(statement_, 0, 0, 0, 0, Plain(table), SQL_NTS, 0, 0);
  return SQL_SUCCEEDED(result) ? CountRows(count) : result;
}

SQLRETURN Catalogue::CountRows(long* count) {
  *count = 0;
  SQLRETURN result;
  while (SQL_SUCCEEDED(result = SQLFetch(statement_))) ++*count;
  // The cursor is left open here, as closing it would be a further call on the handle and discard
  // them.
  if (result != SQL_NO_DATA) return result;  // its diagnostics stay for the caller
  SQLFreeStmt(statement_, SQL_CLOSE);
  return SQL_SUCCESS;
}
