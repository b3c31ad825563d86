/*
 * Opens and closes one ODBC connection for a host block and serves its transaction and catalogue
 * requests. Connecting builds up environment, connection and two statement handles in turn, and
 * creates the statement object last, so that its presence means "connected" to the other requests.
 * A failure on the way stores its diagnostics in the block and then takes down what was built.
 * Teardown runs in the opposite direction through one shared path, and the object can connect
 * again afterwards.
 */
#include "odbc_connection.h"

#include <sqlext.h>
#include <string.h>

#include <string>

#include "host_layout.h"
#include "request_outcome.h"
#include "wide_text.h"

namespace {

// The drivers whose native error codes are numbers of their own, known by
// the start of their file names.
const char* const kDriversWithOwnCodes[] = {"psqlodbc"};

// The file name is compared by its start and without regard to case, so "PSQLODBC35W.DLL" matches.
// If the driver gives no name the text stays empty and the DBMS rule applies.
NativeCodes NativeCodesOf(SQLHDBC connection) {
  char name[256] = {0};
  SQLSMALLINT length = 0;
  SQLGetInfo(connection, SQL_DRIVER_NAME, name, sizeof name - 1, &length);
  for (const char* driver : kDriversWithOwnCodes) {
    if (_strnicmp(name, driver, strlen(driver)) == 0) return NativeCodes::kDriver;
  }
  return NativeCodes::kDbms;
}

}  // namespace

// A connection still open on this block is closed first, which rolls back its uncommitted work.
void OdbcConnection::Connect(unsigned char* block) {
  Close(block);
  UseNativeCodes(nativeCodes_);  // no driver yet: its codes are taken as they come
  std::string connectString = Utf8FromAnsi(GetPointer<char>(block, BlockField::DbParm));
  SQLRETURN result = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_);
  if (!OdbcSucceeded(block, result, SQL_HANDLE_ENV, SQL_NULL_HANDLE)) {
    environment_ = SQL_NULL_HENV;
    return;
  }
  // The version must be set before a connection handle can be allocated from the environment.
  SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  result = SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_);
  // There is no connection handle to ask yet, so the diagnostics come from the environment.
  if (!OdbcSucceeded(block, result, SQL_HANDLE_ENV, environment_)) {
    connection_ = SQL_NULL_HDBC;
    Close(block);
    return;
  }
  result = SQLDriverConnect(connection_, 0, reinterpret_cast<SQLCHAR*>(&connectString[0]),
                            static_cast<SQLSMALLINT>(connectString.size()), 0, 0, 0,
                            SQL_DRIVER_NOPROMPT);
  if (!OdbcSucceeded(block, result, SQL_HANDLE_DBC, connection_)) {
    // Freed here, after its diagnostics were read, so that Close finds no connection and does not
    // roll back or disconnect one that was never open.
    SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    connection_ = SQL_NULL_HDBC;
    Close(block);
    return;
  }
  result = SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  if (SQL_SUCCEEDED(result))
    result = SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statementHandle_);
  if (SQL_SUCCEEDED(result))
    result = SQLAllocHandle(SQL_HANDLE_STMT, connection_, &catalogueHandle_);
  // One check for the three calls above: each runs only if the one before succeeded, and all leave
  // their diagnostics on the connection handle.
  if (!OdbcSucceeded(block, result, SQL_HANDLE_DBC, connection_)) {
    Close(block);
    return;
  }
  nativeCodes_ = NativeCodesOf(connection_);
  UseNativeCodes(nativeCodes_);
  catalogue_.Use(catalogueHandle_);
  // Last, because Connected takes this pointer as the sign of a usable connection.
  statement_.reset(new OdbcStatement(statementHandle_, &catalogue_));
}

// The codes rule goes back to its default, as the next connect may load another driver.
void OdbcConnection::Close(unsigned char* block) {
  Release(block, false);
  nativeCodes_ = NativeCodes::kDbms;
}

// The order matters: the statement object drops its records and cursor while its handle is still
// valid, and statement handles go before their connection. Each handle is reset to null, so a
// second call does nothing more. With `block` 0, as from the destructor, `reportDisconnect` must
// be false.
void OdbcConnection::Release(unsigned char* block, bool reportDisconnect) {
  if (statement_ && block != 0) statement_->Drop(block);
  statement_.reset();
  catalogue_.Forget();
  if (statementHandle_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, statementHandle_);
  if (catalogueHandle_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, catalogueHandle_);
  statementHandle_ = catalogueHandle_ = SQL_NULL_HSTMT;
  if (connection_ != SQL_NULL_HDBC) {
    // What the host did not commit is rolled back, as at any disconnect.
    SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
    // SQLDisconnect refuses while a transaction is open, hence the rollback before it. Its
    // diagnostics must be read before the handle is freed.
    SQLRETURN result = SQLDisconnect(connection_);
    if (reportDisconnect) OdbcSucceeded(block, result, SQL_HANDLE_DBC, connection_);
    SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    connection_ = SQL_NULL_HDBC;
  }
  if (environment_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
  environment_ = SQL_NULL_HENV;
}

// Stores the failure itself, so callers just return.
bool OdbcConnection::Connected(unsigned char* block) {
  if (statement_) return true;
  StoreFailure(block, kRequestFailed, 0, "ODBC driver: not connected");
  return false;
}

void OdbcConnection::Disconnect(unsigned char* block) {
  // The handles go in any case; the host hears what SQLDisconnect said.
  if (Connected(block)) Release(block, true);
}

void OdbcConnection::EndTransaction(unsigned char* block, SQLSMALLINT completion) {
  if (!Connected(block)) return;
  SQLRETURN result = SQLEndTran(SQL_HANDLE_DBC, connection_, completion);
  if (OdbcSucceeded(block, result, SQL_HANDLE_DBC, connection_) && completion == SQL_ROLLBACK) {
    catalogue_.Forget();  // a table made in the transaction is gone again
  }
}

void OdbcConnection::TableInfo(unsigned char* block) {
  if (!Connected(block)) return;
  long count = 0;
  SQLRETURN result = catalogue_.CountTables(
      Utf8FromAnsi(GetPointer<char>(block, BlockField::FirstArgument)), &count);
  if (OdbcSucceeded(block, result, SQL_HANDLE_STMT, catalogueHandle_)) {
    // The host gets 1 or 0 for whether the table exists, not the number of matches.
    PutInt(block, BlockField::ResultSlot, count > 0 ? 1 : 0);
  }
}

void OdbcConnection::ColumnsInfo(unsigned char* block) {
  if (!Connected(block)) return;
  long count = 0;
  SQLRETURN result = catalogue_.CountColumns(
      Utf8FromAnsi(GetPointer<char>(block, BlockField::FirstArgument)), &count);
  if (OdbcSucceeded(block, result, SQL_HANDLE_STMT, catalogueHandle_)) {
    PutInt(block, BlockField::ResultSlot, static_cast<int32_t>(count));
  }
}

OdbcStatement* OdbcConnection::Statement(unsigned char* block) {
  return Connected(block) ? statement_.get() : 0;
}
