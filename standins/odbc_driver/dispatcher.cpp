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

// Guards the map alone; the connections in it are used without it.
SRWLOCK lock = SRWLOCK_INIT;

std::map<unsigned char*, std::unique_ptr<OdbcConnection>>& Connections() {
  // The map is allocated once and never deleted, so no connection is closed by static destruction
  // when the module goes; one is closed when Forget takes it out.
  static auto* connections = new std::map<unsigned char*, std::unique_ptr<OdbcConnection>>();
  return *connections;
}

// The block's connection, made on its first request. The host sends one
// request of a connection at a time, so only the map needs the lock.
OdbcConnection& ConnectionOf(unsigned char* block) {
  // Lookup and creation stand under one exclusive hold, since operator[] inserts an empty entry
  // for a new block. The reference stays valid after the release: it names the heap object, which
  // other blocks' insertions do not move. It ends when Forget runs for this block.
  AcquireSRWLockExclusive(&lock);
  std::unique_ptr<OdbcConnection>& connection = Connections()[block];
  if (!connection) connection.reset(new OdbcConnection());
  OdbcConnection& found = *connection;
  ReleaseSRWLockExclusive(&lock);
  return found;
}

// Ends a block's connection; a block without one is left alone. Ownership moves out under the
// lock, but Close runs after the release, so a slow rollback or disconnect does not hold up
// requests of other blocks.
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
  // _snprintf writes no terminator when the text is cut. A command without a name reads "ODBC
  // driver: command 999 is not served".
  text[sizeof text - 1] = 0;
  StoreFailure(block, kRequestFailed, 0, text);
}

void ServeStatement(OdbcStatement* statement, unsigned char* block, int32_t command) {
  if (statement == 0) return;  // not connected: already told
  switch (command) {
    case DBI_COMPILE:
    case DBI_PREPARE:
    case DBI_PARSE:
    case DBI_PREPARE_WITHPARM:
    case DBI_PREPARE_FOR_INPUT_PARMS:
      statement->Prepare(block);
      break;
    case DBI_RUNTIME_EXECUTE:  // prepared and run at once
      statement->Prepare(block);
      // Prepare returns nothing, so its outcome is read back from the block; a text that failed to
      // prepare is not run.
      if (GetInt(block, BlockField::ReturnCode) == 0) statement->Execute(block);
      break;
    case DBI_BIND_FOR_INPUT_PARMS:
      statement->BindInputs(block);
      break;
    case DBI_EXECUTE:
    case DBI_EXEC_FOR_INPUT_PARMS:
      statement->Execute(block);
      break;
    case DBI_DESCRIBE:
    case DBI_SELBIND:
      statement->Describe(block);
      break;
    case DBI_GET_SELECT_ITEMS:
      statement->SelectItems(block);
      break;
    case DBI_GET_SELECT_INFO:
    case DBI_BIND_SELECT_BUFFER:
      statement->SelectBuffer(block);
      break;
    case DBI_FETCHNEXT:
      // The flag chooses where the row is published: false for the column list, true for the
      // select buffer.
      statement->Fetch(block, false);
      break;
    case DBI_RTFETCHNEXT:
      statement->Fetch(block, true);
      break;
    case DBI_GET_AFFECTED_ROWS:
      statement->AffectedRows(block);
      break;
  }
}

void Serve(unsigned char* block, int32_t command) {
  // Handled ahead of ConnectionOf, which would otherwise create a connection for an unknown block
  // only to end it.
  if (command == DBI_SHUTDOWN_INTERFACE) {  // the connection ends
    Forget(block);
    return;
  }
  OdbcConnection& connection = ConnectionOf(block);
  // Set again for each request, because the rule belongs to the connection and the previous
  // request may have come from one with another driver.
  UseNativeCodes(connection.NativeCodesOfDriver());
  switch (command) {
    case DBI_CONNECT:
      connection.Connect(block);
      break;
    case DBI_DISCONNECT:
      connection.Disconnect(block);
      break;
    case DBI_COMMIT:
      connection.EndTransaction(block, SQL_COMMIT);
      break;
    case DBI_ROLLBACK:
      connection.EndTransaction(block, SQL_ROLLBACK);
      break;
    case DBI_TABLE_INFO:
    case DBI_COMPLETE_TABLE_INFO:
      connection.TableInfo(block);
      break;
    case DBI_COLUMNS_INFO:
      connection.ColumnsInfo(block);
      break;
    case DBI_DEBUG_MESSAGE:
      break;  // nothing to do
    case DBI_COMPILE:
    case DBI_EXECUTE:
    case DBI_PREPARE:
    case DBI_DESCRIBE:
    case DBI_FETCHNEXT:
    case DBI_SELBIND:
    case DBI_GET_AFFECTED_ROWS:
    case DBI_GET_SELECT_ITEMS:
    case DBI_GET_SELECT_INFO:
    case DBI_BIND_SELECT_BUFFER:
    case DBI_RTFETCHNEXT:
    case DBI_PARSE:
    case DBI_RUNTIME_EXECUTE:
    case DBI_PREPARE_WITHPARM:
    case DBI_PREPARE_FOR_INPUT_PARMS:
    case DBI_BIND_FOR_INPUT_PARMS:
    case DBI_EXEC_FOR_INPUT_PARMS:
      // Statement stores the failure itself when there is no connection, and ServeStatement then
      // does nothing with the 0.
      ServeStatement(connection.Statement(block), block, command);
      break;
    default:
      NotServed(block, command);
  }
}

}  // namespace

// Returns 0 whatever happens: the outcome is in the block. It is cleared first, so that no earlier
// request's outcome is taken for this one's.
extern "C" int32_t WINAPI DriverDispatcher(unsigned char* requestBlock) {
  ClearOutcome(requestBlock);
  Serve(requestBlock, GetInt(requestBlock, BlockField::Command));
  return 0;
}
