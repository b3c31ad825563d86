#pragma once
// How the driver tells the host what became of a request: the return code,
// the DBMS's own code and the error text in the request block.

#include <windows.h>

#include <sql.h>

#include <stdint.h>

#include <string>

// The host's return codes. A success with information has done what was
// asked, but not all of it as asked: a fetch whose row holds a cut value.
enum : int32_t { kRequestFailed = -1, kSucceededWithInfo = 1, kEndOfRows = 100 };

// Clears the outcome fields: success, no DBMS code, no text.
void ClearOutcome(unsigned char* block);

// Stores a failure with the DBMS code and the text, cut to fit the block.
void StoreFailure(unsigned char* block, int32_t returnCode, int32_t dbmsCode,
                  const std::string& text);

// Whose numbers a driver's native error codes are: the DBMS's own (the
// SQLite driver gives SQLite's result codes), or the driver's (the
// PostgreSQL driver numbers its own kinds of failure, 1 for any error of
// the server's).
enum class NativeCodes { kDbms, kDriver };

// The rule for the diagnostics of the requests that this thread serves
// from now on. The host sends a connection's requests one at a time, each
// served on the caller's thread, so the connection sets it per request.
void UseNativeCodes(NativeCodes whose);

// The DBMS code of a diagnostic record: its native code; where that is the
// driver's own number, the SQLSTATE's when the state is five digits (the
// server's "23505"), since the state then means more.
int32_t DbmsCodeOf(const char* state, int32_t native, NativeCodes whose);

// Returns true when `result` is a success of ODBC. Otherwise stores the
// failure with the first diagnostic record of `handle`: DbmsCodeOf its
// state and native code as the DBMS code, and its SQLSTATE in brackets
// followed by its message as the error text ("[42S02][SQLite]no such
// table: T (1)"). Returns false then.
bool OdbcSucceeded(unsigned char* block, SQLRETURN result, SQLSMALLINT handleType,
                   SQLHANDLE handle);
