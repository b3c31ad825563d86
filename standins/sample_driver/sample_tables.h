#pragma once
// The sample DBMS's tables: fixed columns and rows, never changed, so that
// every session against the driver gives the same answers.

#include <stdint.h>

// The sample DBMS's own type numbers, as a describe reports them.
namespace SampleType {
enum : uint32_t {
  Integer = 1,
  Varchar = 2,
  Smallint = 3,
  Numeric = 4,
  Date = 5,
  Time = 6,
  Timestamp = 7,
  Double = 8,
  Real = 9,
  Char = 10,
  Tinyint = 11,
  Text = 12,
  Blob = 13,
  Bit = 14,
  Money = 15,
  USmallint = 16,
  UInteger = 17,
  Serial = 18,
};
}

struct SampleColumn {
  const char* name;
  int32_t objectId;
  const char* typeText;  // the sample DBMS's name of the type
  int32_t length;
  uint32_t dbmsType;
  int32_t hostType;
  uint32_t precision;
  uint32_t scale;
  bool notNull;  // reported without an indicator
};

// A cell of a row: a value text, or one of the two marks below.
extern const char kNullCell[];  // the column is NULL
extern const char kBadCell[];   // the value does not convert to the host type

struct SampleTable {
  const char* name;
  const char* owner;
  const SampleColumn* columns;
  int columnCount;
  const char* const* cells;  // rowCount rows of columnCount cells
  int rowCount;
  int uniqueKey;   // 1 when the table has a unique key
  int blobColumn;  // index of a BLOB column, or -1
};

// Returns the table of that name (any case, an owner qualifier allowed), or 0.
const SampleTable* FindSampleTable(const char* name);

// Returns the index of the column of that name in `table` (any case), or -1.
int FindSampleColumn(const SampleTable& table, const char* name);

// Returns 1 when some table has a column of that name.
int AnyTableHasColumn(const char* name);
