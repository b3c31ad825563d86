// The driver's dispatcher entry: one connection per request block, each
// request served on the caller's thread.

#include <windows.h>

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>

#include <map>
#include <memory>

#include "dbi_names.h"
#include "host_layout.h"
#include "odbc_connection.h"
#include "request_outcome.h"

namespace {

SRWLOCK lock = SRWLOCK_INIT;

std::map<unsigned char*, std::unique_ptr<OdbcConnection>>& Connections() {
  static auto* connections = new std::map<unsigned char*, std::unique_ptr<OdbcConnection>>();
  return *connections;
}

// The block's connection, made on its first request. The host sends one
// request of a connection at a time, so only the map needs the lock.
OdbcConnection& ConnectionOf(unsigned char* block) {
  AcquireSRWLockExclusive(&lock);
  std::unique_ptr<OdbcConnection>& connection = Connections()[block];
  if (!connection) connection.reset(new OdbcConnection());
  OdbcConnection& found = *connection;
  ReleaseSRWLockExclusive(&lock);
  return found;
}

void Forget(unsigned char* block) {
  std::unique_ptr<OdbcConnection> ended;
  AcquireSRWLockExclusive(&lock);
  auto found = Connections().find(block);
  if (found != Connections().end()) {
    ended = std::move(found->second);
    Connections().erase(found);
  }
  ReleaseSRWLockExclusive(&lock);
  if (ended) ended->Close(block);
}

void NotServed(unsigned char* block, int32_t command) {
  char text[96];
  const char* name = DbiNameOf(command);
  _snprintf(text, sizeof text - 1, "ODBC driver: %s%s%ld is not served", name,
            name[0] ? " " : "command ", static_cast<long>(command));
  text[sizeof text - 1] = 0;
  StoreFailure(block, kRequestFailed, 0, text);
}

void ServeStatement(OdbcStatement* statement, unsigned char* block, int32_t command) {
  if (statement == 0) return;  // not connected: already told
  switch (command) {
    case 2: case 21: case 76: case 224: case 243:  // COMPILE, PREPARE, PARSE, WITHPARM, FOR_INPUT_PARMS
      statement->Prepare(block);
      break;
    case 88:  // DBI_RUNTIME_EXECUTE: prepared and run at once
      statement->Prepare(block);
      if (ReadInt32(block, BlockField::ReturnCode) == 0) statement->Execute(block);
      break;
    case 244: statement->BindInputs(block); break;      // DBI_BIND_FOR_INPUT_PARMS
    case 5: case 245: statement->Execute(block); break;  // DBI_EXECUTE, DBI_EXEC_FOR_INPUT_PARMS
    case 22: case 25: statement->Describe(block); break;  // DBI_DESCRIBE, DBI_SELBIND
    case 53: statement->SelectItems(block); break;       // DBI_GET_SELECT_ITEMS
    case 54: case 55: statement->SelectBuffer(block); break;  // GET_SELECT_INFO, BIND_SELECT_BUFFER
    case 23: statement->Fetch(block, false); break;      // DBI_FETCHNEXT
    case 56: statement->Fetch(block, true); break;       // DBI_RTFETCHNEXT
    case 38: statement->AffectedRows(block); break;      // DBI_GET_AFFECTED_ROWS
  }
}

void Serve(unsigned char* block, int32_t command) {
  if (command == 219) {  // DBI_SHUTDOWN_INTERFACE: the connection ends
    Forget(block);
    return;
  }
  OdbcConnection& connection = ConnectionOf(block);
  switch (command) {
    case 3: connection.Connect(block); break;                     // DBI_CONNECT
    case 4: connection.Disconnect(block); break;                  // DBI_DISCONNECT
    case 1: connection.EndTransaction(block, SQL_COMMIT); break;  // DBI_COMMIT
    case 6: connection.EndTransaction(block, SQL_ROLLBACK); break;  // DBI_ROLLBACK
    case 8: case 70: connection.TableInfo(block); break;          // TABLE_INFO, COMPLETE_TABLE_INFO
    case 9: connection.ColumnsInfo(block); break;                 // DBI_COLUMNS_INFO
    case 241: break;                                              // DBI_DEBUG_MESSAGE: nothing to do
    case 2: case 5: case 21: case 22: case 23: case 25: case 38: case 53: case 54: case 55:
    case 56: case 76: case 88: case 224: case 243: case 244: case 245:
      ServeStatement(connection.Statement(block), block, command);
      break;
    default:
      NotServed(block, command);
  }
}

}  // namespace

extern "C" int32_t WINAPI DriverDispatcher(unsigned char* requestBlock) {
  ClearOutcome(requestBlock);
  Serve(requestBlock, ReadInt32(requestBlock, BlockField::Command));
  return 0;
}
