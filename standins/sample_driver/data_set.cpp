// The sample DBMS's answers. Each request block is one connection with at
// most one statement. Requests that need a statement, on a connection that
// has none, succeed and leave the block as the host gave it, so that a test
// can hand in lists of its own.

#include "data_set.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>

#include "dbi_names.h"
#include "host_layout.h"
#include "sample_tables.h"
#include "sql_statement.h"
#include "statement_results.h"

namespace {

// The answer to a fetch past the last row.
const int32_t kEndOfData = 100;
// The DBMS's codes for requests it cannot serve.
enum : int32_t { kNoResultSet = 1005, kUnknownCommand = 1009 };
const char kOuterJoinSyntax[] = "LEFT OUTER JOIN";

struct Connection {
  std::string statementText;
  SqlStatement statement;
  std::unique_ptr<StatementResults> results;  // 0 until a statement is prepared
  int nextRow = 0;
  int32_t rowsAffected = 0;
  int32_t blobLengthRecord[2] = {0, 0};  // length read, then reserved
};

struct DataSet {
  bool rejectUnknownCommands = false;
  std::map<unsigned char*, Connection> connections;
  std::map<std::string, int32_t> blobLengths;  // "TABLE.COLUMN" of written blobs
};

SRWLOCK lock = SRWLOCK_INIT;

DataSet& Data() {
  static DataSet* data = new DataSet();
  return *data;
}

void Fail(unsigned char* block, int32_t returnCode, int32_t dbmsCode, const std::string& text) {
  PutInt(block, BlockField::ReturnCode, returnCode);
  PutInt(block, BlockField::DbmsReturnCode, dbmsCode);
  size_t length = text.size() < 254 ? text.size() : 254;
  memcpy(block + BlockField::ErrorText, text.data(), length);
  block[BlockField::ErrorText + length] = 0;
}

void DropStatement(Connection& connection, unsigned char* block) {
  if (connection.results) connection.results->Unpublish(block);
  connection.results.reset();
  connection.statementText.clear();
  connection.statement = SqlStatement();
  connection.nextRow = 0;
  connection.rowsAffected = 0;
}

void Prepare(Connection& connection, unsigned char* block) {
  DropStatement(connection, block);
  const char* text = GetPointer<char>(block, BlockField::FirstArgument);
  connection.statementText = text != 0 ? text : "";
  // Checked now, reported when the statement is first used.
  connection.statement = ParseSqlStatement(connection.statementText.c_str());
  connection.results.reset(new StatementResults(connection.statement));
}

// The statement of a request that needs one that runs; 0 after reporting
// why there is none that runs.
StatementResults* UsableStatement(Connection& connection, unsigned char* block) {
  if (connection.statement.kind == StatementKind::Invalid) {
    Fail(block, -1, connection.statement.dbmsCode, connection.statement.errorText);
    return 0;
  }
  return connection.results.get();
}

void Execute(Connection& connection, unsigned char* block) {
  if (UsableStatement(connection, block) == 0) return;
  connection.nextRow = 0;
  connection.rowsAffected =
      connection.statement.kind == StatementKind::Write ? connection.statement.rowsWritten : 0;
}

void Fetch(Connection& connection, unsigned char* block, bool intoSelectBuffer) {
  StatementResults* results = UsableStatement(connection, block);
  if (results == 0) return;
  if (connection.statement.kind != StatementKind::Select) {
    Fail(block, -1, kNoResultSet, "SAMPLE-1005: the statement returns no rows");
    return;
  }
  if (connection.nextRow >= results->RowCount()) {
    Fail(block, kEndOfData, 0, "");
    return;
  }
  results->LoadRow(connection.nextRow++);
  connection.rowsAffected = connection.nextRow;
  if (intoSelectBuffer) {
    results->PublishSelectBuffer(block);
  } else {
    results->PublishColumnList(block);
  }
}

// Answers the requests that work on the connection's statement; returns
// false for other commands.
bool ServeStatementRequest(Connection& connection, unsigned char* block, int32_t command) {
  switch (command) {
    case DBI_COMPILE:  // the statement-carrying commands
    case DBI_PREPARE:
    case DBI_PARSE:
    case DBI_RUNTIME_EXECUTE:
    case DBI_PREPARE_WITHPARM:
    case DBI_PREPARE_FOR_INPUT_PARMS:
      Prepare(connection, block);
      return true;
    case DBI_EXECUTE:
    case DBI_DESCRIBE:
    case DBI_FETCHNEXT:
    case DBI_SELBIND:
    case DBI_GET_AFFECTED_ROWS:
    case DBI_GET_SELECT_ITEMS:
    case DBI_GET_SELECT_INFO:
    case DBI_BIND_SELECT_BUFFER:
    case DBI_RTFETCHNEXT:
    case DBI_EXEC_FOR_INPUT_PARMS:
      break;
    default:
      return false;
  }
  if (!connection.results) return true;  // no statement: the block stays as given
  StatementResults* results = 0;
  switch (command) {
    case DBI_EXECUTE:
    case DBI_EXEC_FOR_INPUT_PARMS:
      Execute(connection, block);
      break;
    case DBI_DESCRIBE:
    case DBI_SELBIND:
      if ((results = UsableStatement(connection, block)) != 0) results->PublishColumnList(block);
      break;
    case DBI_FETCHNEXT:
      Fetch(connection, block, false);
      break;
    case DBI_RTFETCHNEXT:
      Fetch(connection, block, true);
      break;
    case DBI_GET_AFFECTED_ROWS:
      PutInt(block, BlockField::ResultSlot, connection.rowsAffected);
      break;
    case DBI_GET_SELECT_ITEMS:
      if ((results = UsableStatement(connection, block)) != 0) {
        PutInt(block, BlockField::ResultSlot, results->ColumnCount());
      }
      break;
    case DBI_GET_SELECT_INFO:
    case DBI_BIND_SELECT_BUFFER:
      if ((results = UsableStatement(connection, block)) != 0) results->PublishSelectBuffer(block);
      break;
  }
  return true;
}

std::string BlobKey(const char* table, const char* column) {
  const SampleTable* found = FindSampleTable(table);
  if (found == 0 || column == 0) return "";
  int index = FindSampleColumn(*found, column);
  if (index < 0 || found->columns[index].hostType != HostType::Blob) return "";
  return std::string(found->name) + "." + found->columns[index].name;
}

// Answers catalogue, blob and the other connection-level requests; returns
// false for a command outside the host's vocabulary that is to fail.
bool ServeConnectionRequest(Connection& connection, unsigned char* block, int32_t command) {
  const SampleTable* table = 0;
  switch (command) {
    case DBI_TABLE_INFO:
    case DBI_COMPLETE_TABLE_INFO:
      PutInt(block, BlockField::ResultSlot,
             FindSampleTable(GetPointer<char>(block, BlockField::FirstArgument)) != 0);
      return true;
    case DBI_COLUMNS_INFO:
      table = FindSampleTable(GetPointer<char>(block, BlockField::FirstArgument));
      PutInt(block, BlockField::ResultSlot, table != 0 ? table->columnCount : 0);
      return true;
    case DBI_COLUMN_INFO: {
      const void* record = GetPointer(block, BlockField::SecondArgument);
      PutInt(block, BlockField::ResultSlot,
             record != 0 && AnyTableHasColumn(GetPointer<char>(record, ColumnRecordField::Name)));
      return true;
    }
    case DBI_CHECK_TABLE: {  // every table has the same owner, not checked
      const char* checkRecord = GetPointer<char>(block, BlockField::SecondArgument);
      const void* columnRecord = GetPointer(block, BlockField::FirstArgument);
      table = checkRecord != 0 ? FindSampleTable(checkRecord) : 0;
      const char* column =
          columnRecord != 0 ? GetPointer<char>(columnRecord, ColumnRecordField::Name) : 0;
      bool found =
          table != 0 && (column == 0 || column[0] == 0 || FindSampleColumn(*table, column) >= 0);
      PutInt(block, BlockField::ResultSlot, found);
      return true;
    }
    case DBI_UNIQUE_KEY:
      table = FindSampleTable(GetPointer<char>(block, BlockField::FirstArgument));
      PutInt(block, BlockField::ResultSlot, table != 0 && table->uniqueKey);
      return true;
    case DBI_OUTERJOIN_SYNTAX:  // the answer goes to the result slot
      PutPointer(block, BlockField::ResultSlot, kOuterJoinSyntax);
      return true;
    case DBI_READ_BLOB: {
      std::string key = BlobKey(GetPointer<char>(block, BlockField::BlobTable),
                                GetPointer<char>(block, BlockField::ObjectName));
      int32_t length = 0;
      if (!key.empty()) {
        auto written = Data().blobLengths.find(key);
        table = FindSampleTable(GetPointer<char>(block, BlockField::BlobTable));
        length = written != Data().blobLengths.end()
                     ? written->second
                     : static_cast<int32_t>(strlen(table->cells[table->blobColumn]));
      }
      connection.blobLengthRecord[0] = length;
      PutPointer(block, BlockField::ResultSlot, connection.blobLengthRecord);
      return true;
    }
    case DBI_WRITE_BLOB: {
      std::string key = BlobKey(GetPointer<char>(block, BlockField::BlobTable),
                                GetPointer<char>(block, BlockField::ObjectName));
      const void* lengthRecord = GetPointer(block, BlockField::SecondArgument);
      if (!key.empty() && lengthRecord != 0)
        Data().blobLengths[key] = GetInt(lengthRecord, BlobLengthField::Length);
      return true;
    }
    case DBI_CONNECT:
    case DBI_DIALOG_CONNECT:
    case DBI_DISCONNECT:
      DropStatement(connection, block);
      return true;
    case DBI_COMMIT:
    case DBI_ROLLBACK:
    case DBI_DEBUG_MESSAGE:
    case DBI_BIND_FOR_INPUT_PARMS:
    case DBI_RPC_EXECUTE:
      return true;
    default:
      // Every other command of the host's vocabulary is accepted and changes
      // nothing; 277 and 278 are host commands without a name.
      return !Data().rejectUnknownCommands || DbiNameOf(command)[0] != 0 || command == 277 ||
             command == 278;
  }
}

}  // namespace

void ServeRequest(unsigned char* requestBlock) {
  int32_t command = GetInt(requestBlock, BlockField::Command);
  PutInt(requestBlock, BlockField::ReturnCode, 0);
  PutInt(requestBlock, BlockField::DbmsReturnCode, 0);
  requestBlock[BlockField::ErrorText] = 0;

  AcquireSRWLockExclusive(&lock);
  DataSet& data = Data();
  if (command == DBI_SHUTDOWN_INTERFACE) {  // the connection ends
    auto found = data.connections.find(requestBlock);
    if (found != data.connections.end()) {
      DropStatement(found->second, requestBlock);
      data.connections.erase(found);
    }
  } else {
    Connection& connection = data.connections[requestBlock];
    if (!ServeStatementRequest(connection, requestBlock, command) &&
        !ServeConnectionRequest(connection, requestBlock, command)) {
      char text[80];
      _snprintf(text, sizeof text - 1, "SAMPLE-1009: unknown DBI command %ld",
                static_cast<long>(command));
      text[sizeof text - 1] = 0;
      Fail(requestBlock, -1, kUnknownCommand, text);
    }
  }
  ReleaseSRWLockExclusive(&lock);
}

void ResetDataSet() {
  AcquireSRWLockExclusive(&lock);
  // The blocks of earlier tests are gone; their results are simply dropped.
  Data().connections.clear();
  Data().blobLengths.clear();
  Data().rejectUnknownCommands = false;
  ReleaseSRWLockExclusive(&lock);
}

void RejectUnknownCommands(int on) {
  AcquireSRWLockExclusive(&lock);
  Data().rejectUnknownCommands = on != 0;
  ReleaseSRWLockExclusive(&lock);
}
