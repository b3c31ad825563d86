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
#include "sample_tables.h"
#include "sql_statement.h"
#include "statement_results.h"

namespace {

enum : unsigned {
  kErrorText = 0x000, kCommand = 0x0FF, kReturnCode = 0x103, kResultSlot = 0x10B,
  kFirstArgument = 0x1A3, kSecondArgument = 0x1BF, kObjectName = 0x1C3, kBlobTable = 0x1C7,
  kDbmsReturnCode = 0x1F7,
};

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

int32_t ReadInt(const unsigned char* block, unsigned offset) {
  int32_t value;
  memcpy(&value, block + offset, sizeof value);
  return value;
}
void WriteInt(unsigned char* block, unsigned offset, int32_t value) {
  memcpy(block + offset, &value, sizeof value);
}
template <typename T = char>
T* ReadPointer(const void* record, unsigned offset) {
  T* pointer;
  memcpy(&pointer, static_cast<const unsigned char*>(record) + offset, sizeof pointer);
  return pointer;
}
void WritePointer(unsigned char* block, unsigned offset, const void* pointer) {
  memcpy(block + offset, &pointer, sizeof pointer);
}

void Fail(unsigned char* block, int32_t returnCode, int32_t dbmsCode, const std::string& text) {
  WriteInt(block, kReturnCode, returnCode);
  WriteInt(block, kDbmsReturnCode, dbmsCode);
  size_t length = text.size() < 254 ? text.size() : 254;
  memcpy(block + kErrorText, text.data(), length);
  block[kErrorText + length] = 0;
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
  const char* text = ReadPointer(block, kFirstArgument);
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
    case 2: case 21: case 76: case 88: case 224: case 243:  // statement-carrying
      Prepare(connection, block);
      return true;
    case 5: case 22: case 23: case 25: case 38: case 53: case 54: case 55: case 56: case 245:
      break;
    default:
      return false;
  }
  if (!connection.results) return true;  // no statement: the block stays as given
  StatementResults* results = 0;
  switch (command) {
    case 5:    // DBI_EXECUTE
    case 245:  // DBI_EXEC_FOR_INPUT_PARMS
      Execute(connection, block);
      break;
    case 22:  // DBI_DESCRIBE
    case 25:  // DBI_SELBIND
      if ((results = UsableStatement(connection, block)) != 0) results->PublishColumnList(block);
      break;
    case 23:  // DBI_FETCHNEXT
      Fetch(connection, block, false);
      break;
    case 56:  // DBI_RTFETCHNEXT
      Fetch(connection, block, true);
      break;
    case 38:  // DBI_GET_AFFECTED_ROWS
      WriteInt(block, kResultSlot, connection.rowsAffected);
      break;
    case 53:  // DBI_GET_SELECT_ITEMS
      if ((results = UsableStatement(connection, block)) != 0) {
        WriteInt(block, kResultSlot, results->ColumnCount());
      }
      break;
    case 54:  // DBI_GET_SELECT_INFO
    case 55:  // DBI_BIND_SELECT_BUFFER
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
    case 8:   // DBI_TABLE_INFO
    case 70:  // DBI_COMPLETE_TABLE_INFO
      WriteInt(block, kResultSlot, FindSampleTable(ReadPointer(block, kFirstArgument)) != 0);
      return true;
    case 9:  // DBI_COLUMNS_INFO
      table = FindSampleTable(ReadPointer(block, kFirstArgument));
      WriteInt(block, kResultSlot, table != 0 ? table->columnCount : 0);
      return true;
    case 64: {  // DBI_COLUMN_INFO
      const void* record = ReadPointer<void>(block, kSecondArgument);
      WriteInt(block, kResultSlot, record != 0 && AnyTableHasColumn(ReadPointer(record, 0)));
      return true;
    }
    case 111: {  // DBI_CHECK_TABLE; every table has the same owner, not checked
      const char* checkRecord = ReadPointer(block, kSecondArgument);
      const void* columnRecord = ReadPointer<void>(block, kFirstArgument);
      table = checkRecord != 0 ? FindSampleTable(checkRecord) : 0;
      const char* column = columnRecord != 0 ? ReadPointer(columnRecord, 0) : 0;
      bool found = table != 0 && (column == 0 || column[0] == 0 || FindSampleColumn(*table, column) >= 0);
      WriteInt(block, kResultSlot, found);
      return true;
    }
    case 61:  // DBI_UNIQUE_KEY
      table = FindSampleTable(ReadPointer(block, kFirstArgument));
      WriteInt(block, kResultSlot, table != 0 && table->uniqueKey);
      return true;
    case 84:  // DBI_OUTERJOIN_SYNTAX: the answer goes to the result slot
      WritePointer(block, kResultSlot, kOuterJoinSyntax);
      return true;
    case 120: {  // DBI_READ_BLOB
      std::string key = BlobKey(ReadPointer(block, kBlobTable), ReadPointer(block, kObjectName));
      int32_t length = 0;
      if (!key.empty()) {
        auto written = Data().blobLengths.find(key);
        table = FindSampleTable(ReadPointer(block, kBlobTable));
        length = written != Data().blobLengths.end()
                     ? written->second
                     : static_cast<int32_t>(strlen(table->cells[table->blobColumn]));
      }
      connection.blobLengthRecord[0] = length;
      WritePointer(block, kResultSlot, connection.blobLengthRecord);
      return true;
    }
    case 121: {  // DBI_WRITE_BLOB
      std::string key = BlobKey(ReadPointer(block, kBlobTable), ReadPointer(block, kObjectName));
      const void* lengthRecord = ReadPointer<void>(block, kSecondArgument);
      if (!key.empty() && lengthRecord != 0) Data().blobLengths[key] = ReadInt(static_cast<const unsigned char*>(lengthRecord), 0);
      return true;
    }
    case 3:    // DBI_CONNECT
    case 67:   // DBI_DIALOG_CONNECT
    case 4:    // DBI_DISCONNECT
      DropStatement(connection, block);
      return true;
    case 1:    // DBI_COMMIT
    case 6:    // DBI_ROLLBACK
    case 241:  // DBI_DEBUG_MESSAGE
    case 244:  // DBI_BIND_FOR_INPUT_PARMS
    case 248:  // DBI_RPC_EXECUTE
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
  int32_t command = ReadInt(requestBlock, kCommand);
  WriteInt(requestBlock, kReturnCode, 0);
  WriteInt(requestBlock, kDbmsReturnCode, 0);
  requestBlock[kErrorText] = 0;

  AcquireSRWLockExclusive(&lock);
  DataSet& data = Data();
  if (command == 219) {  // DBI_SHUTDOWN_INTERFACE: the connection ends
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
