#pragma once
// The result of one query as the host reads it: the column description list
// (a host list of column descriptors), the select buffer (68-byte entries),
// and each column's value and indicator for the current row. LoadRow reads
// each value with SQLGetData in parts, as UTF-16 text (bytes for a blob, the
// record of a GUID), so that a long value arrives whole, and turns it into
// the host's form. All of it belongs to the driver and stays in place until
// the statement is replaced: a value buffer that has to grow for a longer
// value is replaced, and the one it replaces is kept.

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

  // Reads the row that the last SQLFetch of `statement` reached into the
  // host's values and indicators: -1 for NULL, -2 for a value that is not
  // of the column's host type. A value longer than kLongestValue bytes is
  // cut to them, and its column's name is added to `cutColumns`. Returns
  // what ODBC returned for the first value it refused, or SQL_SUCCESS.
  SQLRETURN LoadRow(SQLHSTMT statement, std::vector<std::string>* cutColumns);

  void PublishColumnList(unsigned char* block);
  void PublishSelectBuffer(unsigned char* block);
  // Clears what this result published in the block, where it still stands.
  void Unpublish(unsigned char* block);

 private:
  struct Storage;
  SQLRETURN LoadColumn(SQLHSTMT statement, size_t index, bool* cut);
  // Makes the column's value buffer hold at least `bytes`, and points its
  // descriptor and select buffer entry at it.
  void MakeRoom(size_t index, size_t bytes);

  std::vector<ResultColumn> columns_;
  std::vector<Storage> storage_;
  std::vector<unsigned char> listHeader_, nodes_, descriptors_, entries_;
  std::vector<std::vector<unsigned char>> replacedValues_;
};
