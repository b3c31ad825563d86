/* The peer of the benchmark: the same work as the module's sessions, done
 * as ODBC calls through the unixODBC driver manager against SQLite, so that
 * the driver manager's own trace can be timed on and off next to the
 * module's. A native program of the build machine; bench/run.sh builds it
 * and points ODBCSYSINI at a folder whose odbcinst.ini turns the trace on
 * or off.
 *
 *   odbc_session setup                            makes the two tables of 20 rows
 *   odbc_session sessions N TRACEFILE|- [SHAPE]   times N sessions, one per line
 *
 * SHAPE is the module's session that the peer's does the work of:
 * reference (the default), statement-only or datetimes.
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

/* kRows has to agree with the id ranges of the two queries (1000 to 1019 and 5000 to 5019 are 20
   ids each) and with the rows that setup inserts, kColumns with the length of both select lists.
   Session loops by these numbers and main checks its count against them. */
enum { kStatements = 100, kColumns = 10, kRows = 20 };

static const char kConnection[] = "DSN=qxbench;";
static const char kOrderQuery[] =
    "SELECT ORDER_ID, CUSTOMER, STATUS, QUANTITY, UNIT_PRICE, ORDERED_AT, NOTE, TOTAL, "
    "LINE_NO, SHIPPED_AT FROM ORDER_LINES WHERE ORDER_ID BETWEEN 1000 AND 1019";
static const char kDeliveryQuery[] =
    "SELECT DELIVERY_ID, CONSIGNEE, ORDERED_AT, ADDRESS, PROMISED_AT, CARRIER, WEIGHT_KG, "
    "SHIPPED_AT, INSTRUCTIONS, PARCELS FROM DELIVERIES WHERE DELIVERY_ID BETWEEN 5000 AND 5019";

enum Shape { kReference, kStatementOnly, kDateTimes };

/* Opens a connection with autocommit off, so that work stays in a transaction until the caller
   ends it with SQLEndTran. The ODBC version has to be set on the environment before a connection
   handle can be allocated from it. */
static void Connect(SQLHENV* env, SQLHDBC* dbc) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env);
  SQLSetEnvAttr(*env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, *env, dbc);
  if (Failed(SQLDriverConnect(*dbc, NULL, (SQLCHAR*)kConnection, SQL_NTS, NULL, 0, NULL,
                              SQL_DRIVER_NOPROMPT))) {
    Die("connect", SQL_HANDLE_DBC, *dbc);
  }
  SQLSetConnectAttr(*dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
}

/* Undoes Connect in reverse: a connection must be disconnected before its handle is freed, and the
   environment goes last, when it holds no connection any more. Callers free their statement handle
   first. */
static void Disconnect(SQLHENV env, SQLHDBC dbc) {
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

/* On failure the SQL text itself serves as the name of the failed step in the message, and Die
   ends the program. */
static void Run(SQLHSTMT stmt, const char* sql) {
  if (Failed(SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS))) Die(sql, SQL_HANDLE_STMT, stmt);
}

/* The same deliveries as the module's date-time session, NULLs included. */
static void SetupDeliveries(SQLHSTMT stmt) {
  static const char* const consignees[] = {
      "Harbour Supplies Ltd, Receiving Dept.", "Northwind Traders Wholesale Division",
      "Kestrel & Sons Building Materials Ltd", "Blue Lagoon Imports, attn. J. Okafor"};
  static const char* const carriers[] = {"Northern Freight Services", "Parcelnet Express Overnight",
                                         "City Couriers & Logistics"};
  Run(stmt, "DROP TABLE IF EXISTS DELIVERIES");
  Run(stmt,
      "CREATE TABLE DELIVERIES (DELIVERY_ID INTEGER, CONSIGNEE VARCHAR(80), ORDERED_AT TIMESTAMP, "
      "ADDRESS VARCHAR(120), PROMISED_AT TIMESTAMP, CARRIER CHAR(40), WEIGHT_KG DECIMAL(10,2), "
      "SHIPPED_AT TIMESTAMP, INSTRUCTIONS VARCHAR(200), PARCELS SMALLINT)");
  /* Every value is computed from r, so each setup makes the same rows. Day numbers stay within 1
     to 28, which keeps the dates valid in every month. */
  for (int r = 0; r < kRows; ++r) {
    char sql[1024], shipped[40], instructions[120];
    /* The quotes belong to the format, so that a missing date enters the SQL as a bare NULL and
       not as a string; arguments that the chosen format does not use are ignored. Row 1 gives
       '2024-02-07 15:17:23.011111', row 3 gives NULL. */
    snprintf(shipped, sizeof shipped, r % 4 == 3 ? "NULL" : "'2024-%02d-%02d %02d:%02d:%02d.%06d'",
             r % 12 + 1, (r + 5) % 28 + 1, (14 + r) % 24, (r * 17) % 60, (r * 23) % 60,
             (r * 11111) % 1000000);
    snprintf(
        instructions, sizeof instructions,
        r % 3 == 1
            ? "NULL"
            : "'leave at loading bay %d, ring the bell twice and ask for the shift supervisor'",
        r % 6 + 1);
    /* shipped and instructions go in through a bare %s because they already carry their quotes.
       Row 1 becomes id 5001, ordered at '2024-02-02 09:13:29.012345', with weight 5.41,
       instructions NULL and 6 parcels. */
    snprintf(sql, sizeof sql,
             "INSERT INTO DELIVERIES VALUES (%d, '%s', '2024-%02d-%02d %02d:%02d:%02d.%06d', "
             "'Unit %d, Riverside Industrial Estate, 14 Canal Street, Manchester M%d 4LT', "
             "'2024-%02d-%02d %02d:%02d:%02d.%06d', '%s', %d.%02d, %s, %s, %d)",
             5000 + r, consignees[r % 4], r % 12 + 1, r + 1, (8 + r) % 24, (r * 13) % 60,
             (r * 29) % 60, (r * 12345) % 1000000, r + 1, r % 9 + 1, r % 12 + 1, (r + 3) % 28 + 1,
             (10 + r) % 24, (r * 7) % 60, (r * 11) % 60, (r * 54321) % 1000000, carriers[r % 3],
             2 + r * 3, (r * 41) % 100, shipped, instructions, 1 + (r * 5) % 12);
    Run(stmt, sql);
  }
}

/* The same order lines as the module's reference session, NULLs included,
 * and the deliveries. */
static int Setup(void) {
  static const char* const customers[] = {"Harbour Supplies Ltd", "Northwind Traders",
                                          "Kestrel & Sons", "Blue Lagoon Imports"};
  static const char* const status[] = {"OPEN", "SHIPPED", "BILLED", "HELD"};
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  Connect(&env, &dbc);
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  Run(stmt, "DROP TABLE IF EXISTS ORDER_LINES");
  Run(stmt,
      "CREATE TABLE ORDER_LINES (ORDER_ID INTEGER, CUSTOMER VARCHAR(40), STATUS CHAR(8), "
      "QUANTITY SMALLINT, UNIT_PRICE DECIMAL(10,2), ORDERED_AT TIMESTAMP, NOTE VARCHAR(60), "
      "TOTAL DECIMAL(12,2), LINE_NO SMALLINT, SHIPPED_AT TIMESTAMP)");
  for (int r = 0; r < kRows; ++r) {
    char sql[1024], note[80], statusText[16], shipped[40];
    /* The quantity runs from 1 to 40. Row 7 gets quantity 10 and price 80, which the insert turns
       into a unit price of 80.59 and a total of 800.71, the cents of each being computed from r on
       their own. */
    int quantity = 1 + (r * 7) % 40;
    int price = 3 + r * 11;
    /* Row 7 is the one row whose note, status and shipping date are all NULL, as 7 % 3 is 1 and 7
       % 4 is 3. */
    snprintf(note, sizeof note, r % 3 == 1 ? "NULL" : "'deliver to gate %d, call ahead'", r + 1);
    snprintf(statusText, sizeof statusText, r == 7 ? "NULL" : "'%s'", status[r % 4]);
    snprintf(shipped, sizeof shipped, r % 4 == 3 ? "NULL" : "'2024-%02d-%02d %02d:%02d:%02d.%06d'",
             r % 12 + 1, r + 1, (8 + r) % 24, (r * 13) % 60, (r * 29) % 60, (r * 12345) % 1000000);
    snprintf(sql, sizeof sql,
             "INSERT INTO ORDER_LINES VALUES (%d, '%s', %s, %d, %d.%02d, "
             "'2024-%02d-%02d %02d:%02d:%02d.%06d', %s, %d.%02d, %d, %s)",
             1000 + r, customers[r % 4], statusText, quantity, price, (r * 37) % 100, r % 12 + 1,
             r + 1, (8 + r) % 24, (r * 13) % 60, (r * 29) % 60, (r * 12345) % 1000000, note,
             price * quantity, (r * 53) % 100, r + 1, shipped);
    Run(stmt, sql);
  }
  SetupDeliveries(stmt);
  /* With autocommit off, this one commit is what makes the rows of both tables last. */
  SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  Disconnect(env, dbc);
  return 0;
}

/* Connect; 100 times prepare, describe 10 columns, execute, fetch 20 rows of
 * 10 columns, row count, commit; disconnect; the statement-only shape 100
 * times prepare and execute. Returns the rows fetched. */
static long Session(enum Shape shape) {
  const char* query = shape == kDateTimes ? kDeliveryQuery : kOrderQuery;
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  long fetched = 0;
  Connect(&env, &dbc);
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  /* One statement handle serves every pass. SQLFreeStmt with SQL_CLOSE closes the cursor but keeps
     the handle, so that the next SQLPrepare can use it again. */
  for (int s = 0; s < kStatements; ++s) {
    SQLSMALLINT columns = 0;
    if (Failed(SQLPrepare(stmt, (SQLCHAR*)query, SQL_NTS))) Die("prepare", SQL_HANDLE_STMT, stmt);
    /* This shape goes no further than the execute, so fetched stays 0, which is the count main
       expects for it. */
    if (shape == kStatementOnly) {
      if (Failed(SQLExecute(stmt))) Die("execute", SQL_HANDLE_STMT, stmt);
      SQLFreeStmt(stmt, SQL_CLOSE);
      continue;
    }
    SQLNumResultCols(stmt, &columns);
    for (SQLUSMALLINT c = 1; c <= kColumns; ++c) {
      SQLCHAR name[64];
      SQLSMALLINT nameLength, type, digits, nullable;
      SQLULEN size;
      SQLDescribeCol(stmt, c, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
    }
    if (Failed(SQLExecute(stmt))) Die("execute", SQL_HANDLE_STMT, stmt);
    for (int r = 0; r < kRows; ++r) {
      /* SQL_NO_DATA counts as failed too, so a table with fewer than 20 matching rows ends the run
         here instead of giving a shorter session. */
      if (Failed(SQLFetch(stmt))) Die("fetch", SQL_HANDLE_STMT, stmt);
      for (SQLUSMALLINT c = 1; c <= kColumns; ++c) {
        char value[256];
        SQLLEN indicator;
        SQLGetData(stmt, c, SQL_C_CHAR, value, sizeof value, &indicator);
      }
      ++fetched;
    }
    SQLLEN rows = 0;
    SQLRowCount(stmt, &rows);
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  Disconnect(env, dbc);
  return fetched;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "setup") == 0) return Setup();
  enum Shape shape = kReference;
  if (argc == 5 && strcmp(argv[4], "statement-only") == 0) shape = kStatementOnly;
  if (argc == 5 && strcmp(argv[4], "datetimes") == 0) shape = kDateTimes;
  /* A shape argument that matches no known name leaves shape at kReference, so it passes only if
     it really says reference: "datetime" without its s gets the usage text and exit code 2. */
  if ((argc != 4 && argc != 5) || strcmp(argv[1], "sessions") != 0 ||
      (argc == 5 && shape == kReference && strcmp(argv[4], "reference") != 0)) {
    fprintf(stderr,
            "usage: odbc_session setup | odbc_session sessions N TRACEFILE|- "
            "[reference|statement-only|datetimes]\n");
    return 2;
  }
  int sessions = atoi(argv[2]);
  const char* traceFile = strcmp(argv[3], "-") == 0 ? NULL : argv[3];
  for (int i = 0; i < sessions; ++i) {
    /* Each session starts without an old trace, so that the size read below belongs to this
       session alone. */
    if (traceFile != NULL) unlink(traceFile);
    /* Connecting and disconnecting lie inside the timed span, unlink and stat outside it. */
    double begin = NowMicroseconds();
    long fetched = Session(shape);
    double elapsed = NowMicroseconds() - begin;
    struct stat info;
    long long bytes =
        traceFile != NULL && stat(traceFile, &info) == 0 ? (long long)info.st_size : 0;
    /* A full session has to give 100 * 20 = 2000 rows; another count ends the run before its time
       is printed. */
    if (fetched != (shape == kStatementOnly ? 0 : (long)kStatements * kRows)) {
      fprintf(stderr, "odbc_session: fetched %ld rows\n", fetched);
      return 1;
    }
    printf("session %d us=%.1f trace_bytes=%lld\n", i, elapsed, bytes);
  }
  return 0;
}
