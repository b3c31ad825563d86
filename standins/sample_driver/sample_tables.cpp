/*
 * Holds two constant tables and looks them up by name. Each table ties a column array to a flat
 * array of cell texts, row after row, so a column's index also locates its cells. A caller gets a
 * table from FindSampleTable, then column indexes in it from FindSampleColumn. Nothing here is
 * written at run time, so the lookups need no lock.
 */
#include "sample_tables.h"

#include <string.h>

#include "host_values.h"

// Three octal digits end the escape, whereas a hex escape would swallow the letters BAD. The
// control character keeps the marks apart from the value texts. The extern declarations in the
// header give these constants external linkage.
const char kNullCell[] = "\001NULL";
const char kBadCell[] = "\001BAD";

namespace {

#define NUL kNullCell
#define BAD kBadCell

// The staff table: a small table of plain columns.
const SampleColumn kEmpColumns[] = {
    {"ID", 101, "INTEGER", 4, SampleType::Integer, HostType::Long, 10, 0, true},
    {"NAME", 102, "VARCHAR", 20, SampleType::Varchar, HostType::VChar, 20, 0, false},
    {"DEPT", 103, "SMALLINT", 2, SampleType::Smallint, HostType::Int, 5, 0, false},
    {"SALARY", 104, "NUMERIC", 16, SampleType::Numeric, HostType::Decimal, 9, 2, false},
    {"HIRED", 105, "DATE", 11, SampleType::Date, HostType::Date, 10, 0, false},
};
// The cell of row r and column c is at r * 5 + c: counting from 0, row 2 and column 3 give 13, the
// BAD salary of ID 3.
const char* const kEmpCells[] = {
    "1", "ALDER", "10", "4250.00", "2004-03-12", "2", "BIRCH",   "20", "3100.50", "2000-01-01",
    "3", NUL,     "20", BAD,       NUL,          "4", "DOGWOOD", "30", "-12.75",  BAD,
};

// One column of every host type.
const SampleColumn kAllTypesColumns[] = {
    {"C_CHAR", 201, "CHAR", 8, SampleType::Char, HostType::Char, 8, 0, false},
    {"C_VCHAR", 202, "VARCHAR", 30, SampleType::Varchar, HostType::VChar, 30, 0, false},
    {"C_FLOAT", 203, "DOUBLE", 8, SampleType::Double, HostType::Float, 15, 0, false},
    {"C_DECIMAL", 204, "NUMERIC", 16, SampleType::Numeric, HostType::Decimal, 12, 3, false},
    {"C_LONG", 205, "INTEGER", 4, SampleType::Integer, HostType::Long, 10, 0, false},
    {"C_INT", 206, "SMALLINT", 2, SampleType::Smallint, HostType::Int, 5, 0, false},
    {"C_DATE", 207, "DATE", 11, SampleType::Date, HostType::Date, 10, 0, false},
    {"C_TIME", 208, "TIME", 11, SampleType::Time, HostType::Time, 8, 0, false},
    {"C_DATETIME", 209, "TIMESTAMP", 11, SampleType::Timestamp, HostType::DateTime, 26, 6, false},
    {"C_TINYINT", 210, "TINYINT", 1, SampleType::Tinyint, HostType::TinyInt, 3, 0, false},
    {"C_LONGSTRING", 211, "TEXT", 32767, SampleType::Text, HostType::LongString, 32767, 0, false},
    {"C_BLOB", 212, "BLOB", 65535, SampleType::Blob, HostType::Blob, 65535, 0, false},
    {"C_BIT", 213, "BIT", 1, SampleType::Bit, HostType::Bit, 1, 0, false},
    {"C_MONEY", 214, "MONEY", 16, SampleType::Money, HostType::Money, 19, 4, false},
    {"C_UINT", 215, "USMALLINT", 2, SampleType::USmallint, HostType::UInt, 5, 0, false},
    {"C_ULONG", 216, "UINTEGER", 4, SampleType::UInteger, HostType::ULong, 10, 0, false},
    {"C_FLOAT4", 217, "REAL", 4, SampleType::Real, HostType::Float4, 7, 0, false},
    {"C_SERIAL", 218, "SERIAL", 4, SampleType::Serial, HostType::Long22, 10, 0, true},
};
// Three rows of 18 cells, in the column order above. The second has limits such as -2147483648 and
// empty texts; the third is all marks but for C_SERIAL, which is notNull.
const char* const kAllTypesCells[] = {
    "abc",
    "Sample text",
    "3.25",
    "1234.500",
    "42",
    "-5",
    "2000-01-01",
    "15:04:05",
    "2004-03-12 15:04:05.000250",
    "7",
    "long text",
    "blob bytes",
    "1",
    "19.9900",
    "65535",
    "4294967295",
    "1.5",
    "1",

    "xyz",
    "",
    "-0.5",
    "-0.001",
    "-2147483648",
    "32767",
    "1999-12-31",
    "23:59:59",
    "1900-01-01 00:00:00",
    "255",
    "",
    "",
    "0",
    "0.0000",
    "32768",
    "2147483648",
    "-1",
    "2",

    NUL,
    NUL,
    NUL,
    NUL,
    BAD,
    NUL,
    BAD,
    NUL,
    NUL,
    NUL,
    NUL,
    NUL,
    NUL,
    NUL,
    BAD,
    NUL,
    NUL,
    "3",
};

#undef NUL
#undef BAD

// The counts are written by hand and must follow the arrays: 5 columns by 4 rows for 20 cells, 18
// by 3 for 54. The 11 is the index of C_BLOB, counted from 0.
const SampleTable kTables[] = {
    {"EMP", "SAMPLE", kEmpColumns, 5, kEmpCells, 4, 1, -1},
    {"ALLTYPES", "SAMPLE", kAllTypesColumns, 18, kAllTypesCells, 3, 0, 11},
};

}  // namespace

const SampleTable* FindSampleTable(const char* name) {
  if (name == 0) return 0;
  // Only the part after the last dot counts, and the owner is not compared: OTHER.EMP finds EMP as
  // SAMPLE.EMP does.
  const char* dot = strrchr(name, '.');
  const char* bare = dot != 0 ? dot + 1 : name;
  for (const SampleTable& table : kTables) {
    if (_stricmp(table.name, bare) == 0) return &table;
  }
  return 0;
}

int FindSampleColumn(const SampleTable& table, const char* name) {
  for (int i = 0; i < table.columnCount; ++i) {
    if (_stricmp(table.columns[i].name, name) == 0) return i;
  }
  return -1;
}

int AnyTableHasColumn(const char* name) {
  // FindSampleColumn passes the name straight to _stricmp, so a null must stop here.
  if (name == 0) return 0;
  for (const SampleTable& table : kTables) {
    if (FindSampleColumn(table, name) >= 0) return 1;
  }
  return 0;
}
