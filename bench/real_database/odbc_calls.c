/* The native peer of the real-database benchmark: the ODBC calls that the
 * ODBC driver QXODB90.dll makes for qxrealbench's session, in the same order
 * and with the same types, made natively through the unixODBC driver
 * manager against the same SQLite file, so that the driver manager's trace
 * can be timed on and off doing the same work. Like the driver, it passes
 * statement texts and names through the plain functions and values as
 * UTF-16. run.sh builds it and points
 * ODBCSYSINI at a folder whose odbcinst.ini turns the trace on or off.
 *
 *   odbc_calls DATABASE SESSIONS TRACEFILE|-    times the sessions, one a line
 *
 * DATABASE is a SQLite file, or a whole connect string (one with an "=").
 */

#define _GNU_SOURCE
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "odbc_helpers.h"

enum { kStatements = 100, kRows = 20, kColumns = 10, kShortText = 64 };

static const char kQuery[] =
    "SELECT ORDER_ID, CUSTOMER, STATUS, QUANTITY, UNIT_PRICE, ORDERED_AT, NOTE, TOTAL, "
    "LINE_NO, SHIPPED_AT FROM ORDER_LINES WHERE ORDER_ID BETWEEN 1000 AND 1019";
static const char kUpdate[] = "UPDATE ORDER_LINES SET STATUS = ? WHERE ORDER_ID = ?";
/* The bytes of the part in which the driver reads a value with SQLGetData. */
enum { kPartBytes = 8192 };

/* ASCII to UTF-16, as the driver hands values to ODBC. */
static SQLWCHAR* Wide(const char* text, SQLWCHAR* wide, size_t room) {
  size_t i = 0;
  for (; text[i] != 0 && i + 1 < room; ++i) wide[i] = (SQLWCHAR)(unsigned char)text[i];
  wide[i] = 0;
  return wide;
}

static void CloseStatement(SQLHSTMT stmt) {
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLFreeStmt(stmt, SQL_UNBIND);
  SQLFreeStmt(stmt, SQL_RESET_PARAMS);
}

/* The catalogue's columns of a table, read as the driver reads them. */
static void ReadColumns(SQLHSTMT catalogue) {
  char name[256], type[256];
  SQLSMALLINT nullable;
  SQLINTEGER ordinal;
  SQLLEN length;
  SQLFreeStmt(catalogue, SQL_CLOSE);
  SQLColumns(catalogue, 0, 0, 0, 0, (SQLCHAR*)"ORDER_LINES", SQL_NTS, 0, 0);
  while (!Failed(SQLFetch(catalogue))) {
    SQLGetData(catalogue, 4, SQL_C_CHAR, name, sizeof name - 1, &length);
    SQLGetData(catalogue, 6, SQL_C_CHAR, type, sizeof type - 1, &length);
    SQLGetData(catalogue, 11, SQL_C_SSHORT, &nullable, 0, &length);
    SQLGetData(catalogue, 17, SQL_C_SLONG, &ordinal, 0, &length);
  }
  SQLFreeStmt(catalogue, SQL_CLOSE);
}

/* Describe: the columns, their type names and base columns. */
static void Describe(SQLHSTMT stmt, SQLHSTMT catalogue, int readCatalogue) {
  SQLSMALLINT count = 0;
  SQLNumResultCols(stmt, &count);
  for (SQLUSMALLINT c = 1; c <= count; ++c) {
    SQLCHAR name[256], text[256];
    SQLSMALLINT nameLength, type, digits, nullable, length;
    SQLULEN size;
    SQLDescribeCol(stmt, c, name, sizeof name - 1, &nameLength, &type, &size, &digits, &nullable);
    SQLColAttribute(stmt, c, SQL_DESC_TYPE_NAME, text, sizeof text - 1, &length, 0);
    SQLColAttribute(stmt, c, SQL_DESC_BASE_TABLE_NAME, text, sizeof text - 1, &length, 0);
    SQLColAttribute(stmt, c, SQL_DESC_BASE_COLUMN_NAME, text, sizeof text - 1, &length, 0);
    if (c == 1 && readCatalogue) ReadColumns(catalogue);
    SQLLEN isUnsigned = SQL_FALSE;
    SQLColAttribute(stmt, c, SQL_DESC_UNSIGNED, 0, 0, 0, &isUnsigned);
  }
}

/* The values of the row SQLFetch reached, each read as UTF-16 text in one
 * part (they are all shorter than a part), as the driver reads them. */
static void ReadRow(SQLHSTMT stmt) {
  static unsigned char part[kPartBytes];
  for (SQLUSMALLINT c = 1; c <= kColumns; ++c) {
    SQLLEN length = 0;
    SQLGetData(stmt, c, SQL_C_WCHAR, part, sizeof part, &length);
  }
}

static long Session(const char* database) {
  static const char* const status[] = {"PACKED", "OPEN"};
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt, catalogue;
  SQLWCHAR statusText[16];
  SQLINTEGER orderId;
  SQLLEN statusLength, orderIdLength = 4, rows;
  long fetchedRows = 0;
  char connectText[400];
  if (strchr(database, '=') != NULL) {
    snprintf(connectText, sizeof connectText, "%s", database);
  } else {
    snprintf(connectText, sizeof connectText, "DRIVER=QxTrace SQLite3;Database=%s", database);
  }

  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (Failed(SQLDriverConnect(dbc, NULL, (SQLCHAR*)connectText, (SQLSMALLINT)strlen(connectText),
                              NULL, 0, NULL, SQL_DRIVER_NOPROMPT))) {
    Die("connect", SQL_HANDLE_DBC, dbc);
  }
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &catalogue);
  /* The driver asks the driver's name: whose native error codes they are. */
  SQLCHAR driverName[256];
  SQLSMALLINT driverNameLength = 0;
  SQLGetInfo(dbc, SQL_DRIVER_NAME, driverName, sizeof driverName - 1, &driverNameLength);
  for (int s = 0; s < kStatements; ++s) {
    if (s > 0) CloseStatement(stmt);
    if (Failed(SQLPrepare(stmt, (SQLCHAR*)kQuery, (SQLINTEGER)strlen(kQuery)))) {
      Die("prepare", SQL_HANDLE_STMT, stmt);
    }
    Describe(stmt, catalogue, s == 0);
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    if (Failed(SQLExecute(stmt))) Die("execute", SQL_HANDLE_STMT, stmt);
    SQLRowCount(stmt, &rows);
    for (int r = 0; r < kRows; ++r) {
      if (Failed(SQLFetch(stmt))) Die("fetch", SQL_HANDLE_STMT, stmt);
      ReadRow(stmt);
      ++fetchedRows;
    }
    CloseStatement(stmt);
    SQLPrepare(stmt, (SQLCHAR*)kUpdate, (SQLINTEGER)strlen(kUpdate));
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    Wide(status[s % 2], statusText, 16);
    statusLength = (SQLLEN)(strlen(status[s % 2]) * sizeof(SQLWCHAR));
    orderId = 1000 + s % kRows;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, strlen(status[s % 2]), 0,
                     statusText, statusLength, &statusLength);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &orderId, 4,
                     &orderIdLength);
    if (Failed(SQLExecute(stmt))) Die("update", SQL_HANDLE_STMT, stmt);
    SQLRowCount(stmt, &rows);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
  }
  CloseStatement(stmt);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLFreeHandle(SQL_HANDLE_STMT, catalogue);
  SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return fetchedRows;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: odbc_calls DATABASE SESSIONS TRACEFILE|-\n");
    return 2;
  }
  int sessions = atoi(argv[2]);
  const char* traceFile = strcmp(argv[3], "-") == 0 ? NULL : argv[3];
  for (int i = 0; i < sessions; ++i) {
    if (traceFile != NULL) unlink(traceFile);
    double begin = NowMicroseconds();
    long fetched = Session(argv[1]);
    double elapsed = NowMicroseconds() - begin;
    struct stat info;
    long long bytes =
        traceFile != NULL && stat(traceFile, &info) == 0 ? (long long)info.st_size : 0;
    if (fetched != (long)kStatements * kRows) {
      fprintf(stderr, "odbc_calls: fetched %ld rows\n", fetched);
      return 1;
    }
    printf("session %d us=%.1f trace_bytes=%lld\n", i, elapsed, bytes);
  }
  return 0;
}
