#pragma once
// The few statements the sample DBMS runs:
//   SELECT *|COUNT(*)|column, ... FROM table [anything]
//   INSERT INTO table ...          (one row)
//   UPDATE table ... [WHERE ...]   (every row, or one with a WHERE)
//   DELETE FROM table [WHERE ...]  (likewise)
// Keywords and names in any case. The data never changes: a statement that
// writes only reports how many rows it would have touched.

#include <stdint.h>

#include <string>
#include <vector>

#include "sample_tables.h"

enum class StatementKind { Invalid, Select, Write };

enum { kCountStar = -1 };  // the column index of COUNT(*)

struct SqlStatement {
  StatementKind kind = StatementKind::Invalid;
  const SampleTable* table = 0;
  std::vector<int> columns;  // Select: column indexes, kCountStar for COUNT(*)
  int32_t rowsWritten = 0;   // Write: rows the statement touches
  int32_t dbmsCode = 0;      // Invalid: the DBMS's code and message
  std::string errorText;
};

// Parses a statement text (0 counts as empty).
SqlStatement ParseSqlStatement(const char* text);
