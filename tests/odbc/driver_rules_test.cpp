// The ODBC driver's rules that no SQLite session reaches: the host type of
// every SQL type the PostgreSQL driver describes, the DBMS code of a
// diagnostic record, and the text of a GUID.

#include <gtest/gtest.h>

#include "column_types.h"
#include "host_layout.h"
#include "request_outcome.h"

namespace {

// One row of the type table: a column as a driver describes it, and the host type, length and
// scale that ChooseHostColumnType must give for it. The rows are aggregate-initialised, so the
// order of the fields here is the order of the values in each row.
struct TypeCase {
  const char* what;
  DescribedColumn column;
  int32_t hostType;
  // Not always the described size. A number too wide for a host decimal becomes text two
  // characters longer than its precision (1000 gives 1002, 32 gives 34), a GUID described as 37
  // gives 36, a size of 0 gives 1, and long text and binary give 1048576 whether 255, 8190 or
  // 2147483647 was described.
  int32_t length;
  // Expected for types other than decimals too: a timestamp or interval described with 6 keeps 6,
  // and so does a numeric that has become text.
  uint32_t scale;
};

// `declaredType` as the catalogue or the describe names it; sizes as the
// drivers give them.
const TypeCase kTypeCases[] = {
    {"integer", {"int4", SQL_INTEGER, 10, 0, false}, HostType::Long, 4, 0},
    {"unsigned integer", {"INTEGER", SQL_INTEGER, 10, 0, true}, HostType::Decimal, 16, 0},
    {"smallint", {"int2", SQL_SMALLINT, 5, 0, false}, HostType::Int, 2, 0},
    {"unsigned smallint", {"", SQL_SMALLINT, 5, 0, true}, HostType::Long, 4, 0},
    {"bigint above 2^31", {"int8", SQL_BIGINT, 19, 0, false}, HostType::Decimal, 16, 0},
    {"boolean as a bit", {"bool", SQL_BIT, 1, 0, false}, HostType::Int, 2, 0},
    {"boolean as the varchar 1 or 0", {"bool", SQL_VARCHAR, 5, 0, false}, HostType::Int, 2, 0},
    {"numeric(10,2)", {"numeric", SQL_NUMERIC, 10, 2, false}, HostType::Decimal, 16, 2},
    {"decimal of 29 digits", {"", SQL_DECIMAL, 29, 4, false}, HostType::Decimal, 16, 4},
    {"numeric beyond a host decimal", {"numeric", SQL_NUMERIC, 1000, 6, false}, HostType::VChar,
     1002, 6},
    {"money as a float", {"money", SQL_FLOAT, 15, 0, false}, HostType::VChar, 15, 0},
    {"double", {"float8", SQL_DOUBLE, 17, 0, false}, HostType::Float, 8, 0},
    {"real", {"float4", SQL_REAL, 8, 0, false}, HostType::Float, 8, 0},
    {"interval day to second", {"interval", SQL_INTERVAL_DAY_TO_SECOND, 25, 6, false},
     HostType::VChar, 25, 6},
    {"interval year to month", {"interval", SQL_INTERVAL_YEAR_TO_MONTH, 20, 0, false},
     HostType::VChar, 20, 0},
    {"integer array", {"_int4", SQL_VARCHAR, 255, 0, false}, HostType::VChar, 255, 0},
    {"declared INTEGER[]", {"INTEGER[]", SQL_VARCHAR, 255, 0, false}, HostType::VChar, 255, 0},
    {"guid", {"uuid", SQL_GUID, 37, 0, false}, HostType::VChar, 36, 0},
    {"text", {"text", SQL_LONGVARCHAR, 8190, 0, false}, HostType::LongString, 1048576, 0},
    {"unicode text", {"text", SQL_WLONGVARCHAR, 8190, 0, false}, HostType::LongString, 1048576,
     0},
    {"jsonb of a guessed size", {"jsonb", SQL_WVARCHAR, 255, 0, false}, HostType::VChar, 255, 0},
    {"char(4)", {"bpchar", SQL_WCHAR, 4, 0, false}, HostType::Char, 4, 0},
    {"bytea", {"bytea", SQL_VARBINARY, 255, 0, false}, HostType::Blob, 1048576, 0},
    {"long binary", {"lo", SQL_LONGVARBINARY, 2147483647, 0, false}, HostType::Blob, 1048576, 0},
    {"date", {"date", SQL_TYPE_DATE, 10, 0, false}, HostType::Date, 11, 0},
    {"time", {"time", SQL_TYPE_TIME, 8, 0, false}, HostType::Time, 11, 0},
    {"timestamp", {"timestamp", SQL_TYPE_TIMESTAMP, 26, 6, false}, HostType::DateTime, 11, 6},
    {"a type ODBC does not name", {"tsvector", -150, 0, 0, false}, HostType::VChar, 1, 0},
    // The SQLite driver describes loosely; the declared name corrects it.
    {"SQLite DECIMAL(9,2) as varchar", {"DECIMAL(9,2)", SQL_VARCHAR, 255, 0, false},
     HostType::Decimal, 16, 2},
    {"SQLite NUMERIC(12,3) as double", {"NUMERIC(12,3)", SQL_DOUBLE, 54, 0, false},
     HostType::Decimal, 16, 3},
    {"SQLite DECIMAL(32,2) beyond a host decimal", {"DECIMAL(32,2)", SQL_VARCHAR, 255, 0, false},
     HostType::VChar, 34, 2},
    {"SQLite CHAR(4) as varchar", {"CHAR(4)", SQL_VARCHAR, 4, 0, false}, HostType::Char, 4, 0},
    {"SQLite INTERVAL as varchar", {"INTERVAL", SQL_VARCHAR, 255, 0, false}, HostType::VChar, 255,
     0},
    {"SQLite POINT as varchar", {"POINT", SQL_VARCHAR, 255, 0, false}, HostType::VChar, 255, 0},
};

// Runs each row through ChooseHostColumnType by itself. The unsigned rows guard the range:
// 4294967295 does not fit a signed 32-bit Long, so an unsigned integer needs a Decimal, while an
// unsigned smallint, up to 65535, still fits a Long.
TEST(OdbcColumnTypes, HostTypeComesFromTheDescribedSqlTypeAndItsSize) {
  for (const TypeCase& c : kTypeCases) {
    HostColumnType type = ChooseHostColumnType(c.column);
    // EXPECT rather than ASSERT, so that one wrong row hides neither its other two values nor the
    // rows after it; the row's description names it in the failure.
    EXPECT_EQ(c.hostType, type.hostType) << c.what;
    EXPECT_EQ(c.length, type.length) << c.what;
    EXPECT_EQ(c.scale, type.scale) << c.what;
  }
}

// A scale of 0 alone cannot tell a column without decimals from one whose scale is unknown;
// scaleDeclared carries that difference.
TEST(OdbcColumnTypes, DecimalsShowTheirScaleWhereTheDescribeOrDeclarationGivesOne) {
  EXPECT_TRUE(ChooseHostColumnType({"numeric", SQL_NUMERIC, 10, 2, false}).scaleDeclared);
  // The described scale is 0 here, so the flag can only come from the "(9,2)" in the declared
  // name.
  EXPECT_TRUE(ChooseHostColumnType({"DECIMAL(9,2)", SQL_VARCHAR, 255, 0, false}).scaleDeclared);
  // NUMERIC without its scale, as the SQLite driver describes it: as given.
  EXPECT_FALSE(ChooseHostColumnType({"NUMERIC", SQL_DOUBLE, 54, 0, false}).scaleDeclared);
}

// The state replaces the native code only when the driver numbers its own errors and the state is
// five digits: "23505" with native code 1 gives 23505 for kDriver but 1 for kDbms. Any other
// state, the empty one included, leaves the native code.
TEST(OdbcDiagnostics, DbmsCodeIsTheNativeCodeUnlessTheDriverNumbersItsOwn) {
  const struct {
    const char* state;
    int32_t native;
    NativeCodes whose;
    int32_t expected;
  } cases[] = {
      {"HY000", 19, NativeCodes::kDbms, 19},     // SQLite's constraint code
      {"23505", 1, NativeCodes::kDbms, 1},       // a driver of the DBMS's codes keeps them
      {"23505", 1, NativeCodes::kDriver, 23505}, // the server's unique violation
      {"40001", 7, NativeCodes::kDriver, 40001},
      {"42P01", 1, NativeCodes::kDriver, 1},     // a state with a letter is no number
      {"HY000", 1, NativeCodes::kDriver, 1},
      {"0800", 1, NativeCodes::kDriver, 1},      // too short
      {"", 1, NativeCodes::kDriver, 1},
  };
  for (const auto& c : cases) {
    // States 23505 and HY000 each stand in two rows; the expected code in the failure tells which
    // of them it was.
    EXPECT_EQ(c.expected, DbmsCodeOf(c.state, c.native, c.whose)) << c.state;
  }
}

TEST(OdbcDiagnostics, GuidIsWrittenInLowerCase) {
  // The first three fields are integers, written from their high digit down; the eight bytes after
  // them go in array order, two in the fourth group and six in the last. The byte 0x0A shows that
  // a single digit gets its leading zero.
  SQLGUID guid = {0xA0EEBC99, 0x9C0B, 0x4EF8, {0xBB, 0x6D, 0x6B, 0xB9, 0xBD, 0x38, 0x0A, 0x11}};
  EXPECT_EQ("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", GuidText(guid));
  // With all fields zero, a missing pad in any group would shorten the text from its 36
  // characters, the length the type table expects for a GUID column.
  SQLGUID zero = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ("00000000-0000-0000-0000-000000000000", GuidText(zero));
}

}  // namespace
