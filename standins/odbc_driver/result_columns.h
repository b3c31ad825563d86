#pragma once
// The result of one query as the host reads it: the column description list
// (a host list of column descriptors), the select buffer (68-byte entries),
// and each column's value and indicator for the current row. Each column
// also has the buffer ODBC fetches its value into, as UTF-16 text (bytes
// for a blob), which LoadRow turns into the host's form. All of it belongs
// to the driver and stays in place until the statement is replaced.

#include <windows.h>

#include <sql.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "column_types.h"

struct ResultColumn {
  std::string name;       // as the host reads it, in the ANSI code page
  std::string typeText;   // the DBMS's name of the type
  uint32_t dbmsType;      // the SQL type of the describe
  uint32_t columnNumber;  // in its table, 0 for an expression
  bool notNull;           // reported without an indicator
  HostColumnType type;
};

class ResultColumns {
 public:
  explicit ResultColumns(std::vector<ResultColumn> columns);
  ~ResultColumns();
  ResultColumns(const ResultColumns&) = delete;
  ResultColumns& operator=(const ResultColumns&) = delete;

  int Count() const { return static_cast<int>(columns_.size()); }

  // Binds every column's fetch buffer to `statement`. Returns what ODBC
  // returned for the first column it refused, or SQL_SUCCESS.
  SQLRETURN BindFetchBuffers(SQLHSTMT statement);

  // Turns what the last fetch left in the fetch buffers into the host's
  // values and indicators: -1 for NULL, -2 for a value that is not of the
  // column's host type.
  void LoadRow();

  void PublishColumnList(unsigned char* block);
  void PublishSelectBuffer(unsigned char* block);
  // Clears what this result published in the block, where it still stands.
  void Unpublish(unsigned char* block);

 private:
  struct Storage;
  void LoadColumn(size_t index);

  std::vector<ResultColumn> columns_;
  std::vector<Storage> storage_;
  std::vector<unsigned char> listHeader_, nodes_, descriptors_, entries_;
};
