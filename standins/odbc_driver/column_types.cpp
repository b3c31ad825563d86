#include "column_types.h"

#include <windows.h>

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>

#include <algorithm>

#include "host_layout.h"

namespace {

// The most digits a host decimal holds.
const unsigned long kDecimalDigits = 29;
// The text of a GUID: 8-4-4-4-12 hexadecimal digits.
const unsigned long kGuidTextLength = 36;

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters pass
// through as they are.
std::string Upper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// "DECIMAL(9,2)" gives "DECIMAL", " character varying " "CHARACTER VARYING".
std::string BaseName(const std::string& declared) {
  std::string name = Upper(declared.substr(0, declared.find('(')));
  size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

bool IsCharacterSqlType(int sqlType) {
  return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR ||
         sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR || sqlType == SQL_WLONGVARCHAR;
}

// The host type of the SQL type alone.
int32_t TypeOfSqlType(const DescribedColumn& column) {
  switch (column.sqlType) {
    case SQL_BIT:  // 0 and 1; the trace shows no BIT value, but an INT one
    case SQL_TINYINT:
      return HostType::Int;
    case SQL_SMALLINT:
      return column.isUnsigned ? HostType::Long : HostType::Int;
    case SQL_INTEGER:
      return column.isUnsigned ? HostType::Decimal : HostType::Long;
    case SQL_BIGINT:  // 64 bits: exact in a host decimal, not in a LONG
      return HostType::Decimal;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return HostType::Decimal;  // a text where it has more digits than a host decimal
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return HostType::Float;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return HostType::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return HostType::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return HostType::DateTime;
    case SQL_CHAR:
    case SQL_WCHAR:
      return HostType::Char;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      return HostType::LongString;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return HostType::Blob;
    default:  // VARCHAR, GUID, intervals and every type ODBC does not name: text
      return HostType::VChar;
  }
}

// Where a declared type name corrects a loose describe; -1 where it does not.
int32_t TypeOfLooseDescribe(const std::string& baseName, const DescribedColumn& column) {
  bool character = IsCharacterSqlType(column.sqlType);
  bool floating = column.sqlType == SQL_FLOAT || column.sqlType == SQL_DOUBLE ||
                  column.sqlType == SQL_REAL;
  if ((baseName == "DECIMAL" || baseName == "DEC" || baseName == "NUMERIC") &&
      (character || floating)) {
    return HostType::Decimal;
  }
  if ((baseName == "CHAR" || baseName == "CHARACTER") &&
      (column.sqlType == SQL_VARCHAR || column.sqlType == SQL_WVARCHAR)) {
    return HostType::Char;
  }
  if (baseName == "MONEY" && (floating || character)) return HostType::VChar;
  if ((baseName == "BOOL" || baseName == "BOOLEAN") && character) return HostType::Int;
  return -1;
}

// A blob counts as text here because its length, too, comes from the declaration and not from a
// fixed value size.
bool IsText(int32_t hostType) {
  return hostType == HostType::Char || hostType == HostType::VChar ||
         hostType == HostType::LongString || hostType == HostType::Blob;
}

int32_t ValueSize(int32_t hostType) {
  switch (hostType) {
    case HostType::Long:
      return 4;
    case HostType::Int:
      return 2;
    case HostType::Float:
      return 8;
    case HostType::Decimal:
      return kHostDecimalSize;
    default:
      return DateTimeField::Size;  // DATE, TIME, DATETIME
  }
}

}  // namespace

HostColumnType ChooseHostColumnType(const DescribedColumn& column) {
  std::string baseName = BaseName(column.declaredType);
  int32_t hostType = TypeOfLooseDescribe(baseName, column);
  if (hostType < 0) hostType = TypeOfSqlType(column);

  HostColumnType type = {hostType, 0, static_cast<uint32_t>(column.columnSize),
                         static_cast<uint32_t>(column.digits < 0 ? 0 : column.digits), false};
  // "(p)" or "(p,s)" of the declaration, when it has them.
  std::string name = Upper(column.declaredType);
  size_t open = name.find('(');
  unsigned precision = 0, scale = 0;
  int fields =
      open == std::string::npos ? 0 : sscanf(name.c_str() + open, "(%u , %u", &precision, &scale);
  if (fields >= 1) type.precision = precision;
  if (fields == 2) type.scale = scale;
  // A text's length: the declared one, else the described size.
  unsigned long textLength = fields >= 1 ? precision : column.columnSize;

  if (type.hostType == HostType::Decimal && type.precision > kDecimalDigits) {
    // More digits than a host decimal holds: the text, with a sign and a point.
    type.hostType = HostType::VChar;
    textLength = type.precision + 2;
  }
  if (type.hostType == HostType::Decimal) {
    bool describedExactly = column.sqlType == SQL_DECIMAL || column.sqlType == SQL_NUMERIC ||
                            column.sqlType == SQL_BIGINT || column.sqlType == SQL_INTEGER;
    type.scaleDeclared = (fields == 2 || describedExactly) && type.scale <= 28;
  }

  if (IsText(type.hostType)) {
    // Long texts and binary values are held whole, whatever size the driver
    // guesses for them (the SQLite driver 255 for a BLOB, the PostgreSQL
    // driver 8190 for a TEXT).
    if (type.hostType == HostType::LongString || type.hostType == HostType::Blob) {
      textLength = kLongestValue;
    }
    if (column.sqlType == SQL_GUID) textLength = kGuidTextLength;
    type.length = static_cast<int32_t>(std::min(std::max(textLength, 1ul), kLongestValue));
  } else {
    type.length = ValueSize(type.hostType);
  }
  return type;
}

std::string GuidText(const SQLGUID& guid) {
  char text[40];
  _snprintf(text, sizeof text - 1, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
            static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
            guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
            guid.Data4[6], guid.Data4[7]);
  text[sizeof text - 1] = 0;
  return text;
}
