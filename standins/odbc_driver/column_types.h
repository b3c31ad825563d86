#pragma once
// Which host type a result column gets. SQLite keeps any value in any
// column and its ODBC driver describes columns loosely (NUMERIC as a double,
// DECIMAL as a varchar), so the column's declared type, as the catalogue
// gives it ("DECIMAL(10,2)", "VARCHAR(40)"), decides first, the SQL type of
// the describe only for columns without one (expressions).

#include <stdint.h>

#include <string>

struct HostColumnType {
  int32_t hostType;
  int32_t length;  // the host value's size; a text's declared length
  uint32_t precision;
  uint32_t scale;
  bool scaleDeclared;  // a decimal's values are shown with exactly `scale` places
};

// `declaredType` may be empty. `columnSize` and `digits` are the describe's.
HostColumnType ChooseHostColumnType(const std::string& declaredType, int sqlType,
                                    unsigned long columnSize, int digits);
