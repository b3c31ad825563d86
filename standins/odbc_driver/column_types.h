#pragma once
// Which host type a result column gets. The SQL type that the describe
// gives decides, with its size, so that no value becomes a wrong number: a
// BIGINT is a host decimal, exact where a LONG is not; an interval, a GUID,
// a decimal of more than 29 digits and any type ODBC does not name are
// texts. The
// column's declared type name is asked only where a driver is known to
// describe loosely, and only as a whole name: the SQLite driver calls
// DECIMAL and CHAR columns varchar and NUMERIC ones double, and the
// PostgreSQL driver gives MONEY as a float with a currency sign in its text
// and may give a BOOLEAN as the varchar "1" or "0".

#include <windows.h>

#include <sql.h>
#include <sqlext.h>
#include <stdint.h>

#include <string>

struct HostColumnType {
  int32_t hostType;
  int32_t length;  // the host value's size; a text's declared length
  uint32_t precision;
  uint32_t scale;
  bool scaleDeclared;  // a decimal's values are shown with exactly `scale` places
};

// What the describe and the catalogue tell of a column. `declaredType` may
// be empty (an expression); otherwise it is the catalogue's name of the
// type, or the describe's where the catalogue has none.
struct DescribedColumn {
  std::string declaredType;  // "DECIMAL(10,2)", "varchar", "money"...
  int sqlType;
  unsigned long columnSize;
  int digits;
  bool isUnsigned;
};

// The longest value, in bytes of the host's form, that a column holds:
// longer ones are cut, and the fetch says so.
const unsigned long kLongestValue = 1048576;

HostColumnType ChooseHostColumnType(const DescribedColumn& column);

// The text of a GUID as a DBMS writes it, in lower-case hexadecimal digits:
// "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11". Read as text, the PostgreSQL
// driver writes it in capitals.
std::string GuidText(const SQLGUID& guid);
