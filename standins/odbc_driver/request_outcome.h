#pragma once
// How the driver tells the host what became of a request: the return code,
// the DBMS's own code and the error text in the request block.

#include <windows.h>

#include <sql.h>

#include <stdint.h>

#include <string>

// The host's return codes.
enum : int32_t { kRequestFailed = -1, kEndOfRows = 100 };

// Clears the outcome fields: success, no DBMS code, no text.
void ClearOutcome(unsigned char* block);

// Stores a failure with the DBMS code and the text, cut to fit the block.
void StoreFailure(unsigned char* block, int32_t returnCode, int32_t dbmsCode,
                  const std::string& text);

// Returns true when `result` is a success of ODBC. Otherwise stores the
// failure with the first diagnostic record of `handle`: its native code as
// the DBMS code and its message as the error text. Returns false then.
bool OdbcSucceeded(unsigned char* block, SQLRETURN result, SQLSMALLINT handleType,
                   SQLHANDLE handle);
