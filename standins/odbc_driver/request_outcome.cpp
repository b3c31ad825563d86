/*
 * Writes a request's outcome into three fields of the block: return code, DBMS code and error
 * text. OdbcSucceeded turns a failed ODBC call into such a record through StoreFailure and leaves
 * the block untouched on success.
 */
#include "request_outcome.h"

#include <sqlext.h>
#include <stdio.h>

#include "host_layout.h"
#include "wide_text.h"

void ClearOutcome(unsigned char* block) {
  PutInt(block, BlockField::ReturnCode, 0);
  PutInt(block, BlockField::DbmsReturnCode, 0);
  block[BlockField::ErrorText] = 0;
}

void StoreFailure(unsigned char* block, int32_t returnCode, int32_t dbmsCode,
                  const std::string& text) {
  PutInt(block, BlockField::ReturnCode, returnCode);
  PutInt(block, BlockField::DbmsReturnCode, dbmsCode);
  CopyFitting(reinterpret_cast<char*>(block + BlockField::ErrorText), BlockRoom::ErrorText, text);
}

bool OdbcSucceeded(unsigned char* block, SQLRETURN result, SQLSMALLINT handleType,
                   SQLHANDLE handle) {
  // SQL_SUCCESS_WITH_INFO passes too, so warnings such as a truncated value do not fail the
  // request.
  if (SQL_SUCCEEDED(result)) return true;
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {0};
  SQLSMALLINT length = 0;
  std::string text;
  // Diagnostics must be read before another call on the same handle, which would discard them. A
  // null handle has none and takes the fallback text.
  SQLRETURN diagnosed =
      handle != SQL_NULL_HANDLE
          ? SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length)
          : SQL_NO_DATA;
  if (SQL_SUCCEEDED(diagnosed)) {
    message[sizeof message - 1] = 0;
    text = AnsiFromUtf8(reinterpret_cast<char*>(message), -1);
  } else {
    // ODBC kept no record: say at least what it returned.
    char plain[64];
    _snprintf(plain, sizeof plain - 1, "ODBC returned %d", static_cast<int>(result));
    plain[sizeof plain - 1] = 0;
    text = plain;
    native = 0;
  }
  StoreFailure(block, kRequestFailed, native, text);
  return false;
}
