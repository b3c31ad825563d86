#pragma once
// What the catalogue functions tell of a connection's tables: whether a
// table exists, and its columns with their declared types. The columns of a
// table are asked for once and kept until a statement may have changed them.

#include <windows.h>

#include <sql.h>

#include <map>
#include <string>
#include <vector>

// Names are UTF-8, as ODBC's plain functions give them.
struct CatalogueColumn {
  std::string name;
  std::string declaredType;  // "DECIMAL(10,2)", "VARCHAR(40)"...
  bool notNull;
  unsigned ordinal;  // 1 for the table's first column
};

class Catalogue {
 public:
  // Queries go through `statement`, a handle of their own.
  void Use(SQLHSTMT statement) { statement_ = statement; }
  void Forget() { tables_.clear(); }

  // The table's columns, asked for on first use; 0 when ODBC refuses.
  const std::vector<CatalogueColumn>* ColumnsOf(const std::string& table);

  // SQLTables and SQLColumns for the host's requests: the number of rows
  // they give (tables of that name; columns of that table). Returns what
  // ODBC returned, with the count set on success.
  SQLRETURN CountTables(const std::string& table, long* count);
  SQLRETURN CountColumns(const std::string& table, long* count);

  SQLHSTMT Statement() const { return statement_; }

 private:
  SQLRETURN CountRows(long* count);

  SQLHSTMT statement_ = SQL_NULL_HSTMT;
  std::map<std::string, std::vector<CatalogueColumn>> tables_;
};
