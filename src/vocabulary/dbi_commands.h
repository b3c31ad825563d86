#pragma once
// The DBI command codes, as the request block carries them, and their names
// as the command-name label shows them.

#include <stdint.h>

// The codes that the module itself acts on; every other code is traced by
// its title alone.
enum DbiCommand : int32_t {
  DBI_COMMIT = 1,
  DBI_COMPILE = 2,
  DBI_CONNECT = 3,
  DBI_DISCONNECT = 4,
  DBI_TABLE_INFO = 8,
  DBI_COLUMNS_INFO = 9,
  DBI_PREPARE = 21,
  DBI_DESCRIBE = 22,
  DBI_FETCHNEXT = 23,
  DBI_SELBIND = 25,
  DBI_DYN_EXECUTE = 26,
  DBI_GET_AFFECTED_ROWS = 38,
  DBI_CURSOR_CONNECT = 52,
  DBI_GET_SELECT_ITEMS = 53,
  DBI_GET_SELECT_INFO = 54,
  DBI_BIND_SELECT_BUFFER = 55,
  DBI_RTFETCHNEXT = 56,
  DBI_UNIQUE_KEY = 61,
  DBI_COLUMN_INFO = 64,
  DBI_DIALOG_CONNECT = 67,
  DBI_COMPLETE_TABLE_INFO = 70,
  DBI_PROC_PREPARE = 75,
  DBI_PARSE = 76,
  DBI_OUTERJOIN_SYNTAX = 84,
  DBI_RUNTIME_EXECUTE = 88,
  DBI_CHECK_TABLE = 111,
  DBI_CURSOR_CONNECTION = 113,
  DBI_CURSOR_LOGIN = 116,
  DBI_READ_BLOB = 120,
  DBI_WRITE_BLOB = 121,
  DBI_SHUTDOWN_INTERFACE = 219,
  DBI_PREPARE_WITHPARM = 224,
  DBI_START_TEMPORARY_CONNECT = 229,
  DBI_DEBUG_MESSAGE = 241,
  DBI_PREPARE_FOR_INPUT_PARMS = 243,
  DBI_BIND_FOR_INPUT_PARMS = 244,
  DBI_RPC_EXECUTE = 248,
};

enum : int32_t { kLastNamedCommand = 271 };

// Returns the name of `code`, or the empty text for a code without a name
// (every code outside 1 to 271 among them). Never a null pointer.
const char* DbiCommandName(int32_t code);
