#pragma once
// The values the host binds to a statement's parameters, copied out of its
// bind descriptors into ODBC's forms: texts as UTF-16, numbers as numbers,
// decimals and date-times as texts SQLite keeps as they are, anything else
// as bytes. They are bound again before every execute, since the SQLite
// driver keeps some lengths of a parameter from its first execute.

#include <windows.h>

#include <sql.h>

#include <string>
#include <vector>

class InputParameters {
 public:
  // Copies the bind descriptors of the host list `list` (0 for none).
  // Returns false with `problem` set for a value it cannot bind.
  bool Take(const void* list, std::string* problem);
  void Clear() { parameters_.clear(); }
  bool Empty() const { return parameters_.empty(); }

  // Binds every value to `statement`. Returns what ODBC returned for the
  // first parameter it refused, or SQL_SUCCESS.
  SQLRETURN Bind(SQLHSTMT statement);

 private:
  struct Parameter {
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    SQLULEN columnSize;
    SQLSMALLINT digits;
    std::vector<unsigned char> data;
    SQLLEN lengthOrIndicator;
  };
  bool TakeOne(const unsigned char* descriptor, std::string* problem);

  std::vector<Parameter> parameters_;
};
