#pragma once
// One host connection (one request block) on ODBC: its environment and
// connection handles, a statement handle for the host's statement and one
// for catalogue queries. Transactions are the host's: autocommit is off,
// and DBI_COMMIT and DBI_ROLLBACK end them.

#include <windows.h>

#include <sql.h>

#include <memory>

#include "catalogue.h"
#include "request_outcome.h"
#include "odbc_statement.h"

class OdbcConnection {
 public:
  OdbcConnection() = default;
  ~OdbcConnection() { Close(0); }
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // Connects with the connect string of the DBMS parameters (DBPARM), as
  // SQLDriverConnect takes it: "DRIVER=...;Database=FILE" or "DSN=...".
  void Connect(unsigned char* block);
  void Disconnect(unsigned char* block);
  // SQL_COMMIT or SQL_ROLLBACK.
  void EndTransaction(unsigned char* block, SQLSMALLINT completion);
  void TableInfo(unsigned char* block);
  void ColumnsInfo(unsigned char* block);

  // The rule for the DBMS codes of this connection's diagnostics.
  NativeCodes NativeCodesOfDriver() const { return nativeCodes_; }

  // The connection's statement; 0 (with the failure stored) when there is
  // no connection.
  OdbcStatement* Statement(unsigned char* block);

  // Rolls back what is open, disconnects and frees every handle; `block`
  // (0 for none) gets the records of the statement taken out.
  void Close(unsigned char* block);

 private:
  bool Connected(unsigned char* block);
  void Release(unsigned char* block, bool reportDisconnect);

  SQLHENV environment_ = SQL_NULL_HENV;
  SQLHDBC connection_ = SQL_NULL_HDBC;
  SQLHSTMT statementHandle_ = SQL_NULL_HSTMT;
  SQLHSTMT catalogueHandle_ = SQL_NULL_HSTMT;
  Catalogue catalogue_;
  NativeCodes nativeCodes_ = NativeCodes::kDbms;
  std::unique_ptr<OdbcStatement> statement_;
};
