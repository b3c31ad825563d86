#include "request_outcome.h"

#include <sqlext.h>
#include <stdio.h>

#include "host_layout.h"
#include "wide_text.h"

namespace {

thread_local NativeCodes nativeCodes = NativeCodes::kDbms;

}  // namespace

void UseNativeCodes(NativeCodes whose) { nativeCodes = whose; }

int32_t DbmsCodeOf(const char* state, int32_t native, NativeCodes whose) {
  if (whose == NativeCodes::kDbms) return native;
  int32_t number = 0;
  for (int i = 0; i < 5; ++i) {
    if (state[i] < '0' || state[i] > '9') return native;
    number = number * 10 + (state[i] - '0');
  }
  return state[5] == 0 ? number : native;
}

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
  if (SQL_SUCCEEDED(result)) return true;
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {0};
  SQLSMALLINT length = 0;
  std::string text;
  SQLRETURN diagnosed =
      handle != SQL_NULL_HANDLE
          ? SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length)
          : SQL_NO_DATA;
  if (SQL_SUCCEEDED(diagnosed)) {
    message[sizeof message - 1] = 0;
    state[sizeof state - 1] = 0;
    const char* stateText = reinterpret_cast<const char*>(state);
    text = "[" + std::string(stateText) + "]" +
           AnsiFromUtf8(reinterpret_cast<char*>(message), -1);
    native = DbmsCodeOf(stateText, native, nativeCodes);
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
