/*
 * Maps a column's declared type, or else its SQL type, to a host type with length, precision and
 * scale. ChooseHostColumnType upper-cases the declaration, looks for known words in it, falls back
 * to the SQL type when none is found, and then reads the numbers in parentheses. Those numbers win
 * over the sizes of the describe.
 */
#include "column_types.h"

#include <windows.h>

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>

#include <algorithm>

#include "host_layout.h"
#include "host_values.h"

namespace {

// The longest text a column's fetch buffer takes, in characters.
const unsigned long kLongestText = 65536;

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters pass
// through as they are.
std::string Upper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The host type of a declared type name, by SQLite's own rules of affinity
// where they apply; -1 when the name says nothing.
int32_t TypeOfDeclaration(const std::string& name) {
  if (name.empty()) return -1;
  // The tests look for parts of words, so their order matters: "SMALLINT" also holds "INT" and
  // would become a Long if the next line came first.
  if (Has(name, "SMALLINT") || Has(name, "TINYINT") || Has(name, "INT2")) return HostType::Int;
  if (Has(name, "INT")) return HostType::Long;
  if (Has(name, "DEC") || Has(name, "NUMERIC") || Has(name, "MONEY")) return HostType::Decimal;
  // "DATETIME" holds both "DATE" and "TIME", so it has to be tested before either of them.
  if (Has(name, "TIMESTAMP") || Has(name, "DATETIME")) return HostType::DateTime;
  if (Has(name, "DATE")) return HostType::Date;
  if (Has(name, "TIME")) return HostType::Time;
  if (Has(name, "TEXT") || Has(name, "CLOB")) return HostType::LongString;
  // Comes before the test for "CHAR", which "VARCHAR" and "CHARACTER VARYING" hold too.
  if (Has(name, "VARCHAR") || Has(name, "VARYING")) return HostType::VChar;
  if (Has(name, "CHAR")) return HostType::Char;
  if (Has(name, "REAL") || Has(name, "FLOA") || Has(name, "DOUB")) return HostType::Float;
  if (Has(name, "BLOB") || Has(name, "BINARY")) return HostType::Blob;
  return -1;
}

int32_t TypeOfSqlType(int sqlType) {
  switch (sqlType) {
    case SQL_INTEGER:
    case SQL_BIGINT:
      return HostType::Long;
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
      return HostType::Int;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return HostType::Decimal;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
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
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return HostType::Blob;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      return HostType::LongString;
    case SQL_CHAR:
    case SQL_WCHAR:
      return HostType::Char;
    default:
      // An SQL type not listed, SQL_VARCHAR among them, is taken as variable text, so this
      // function, unlike the one above, has no "unknown" result.
      return HostType::VChar;
  }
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

HostColumnType ChooseHostColumnType(const std::string& declaredType, int sqlType,
                                    unsigned long columnSize, int digits) {
  std::string name = Upper(declaredType);
  int32_t hostType = TypeOfDeclaration(name);
  if (hostType < 0) hostType = TypeOfSqlType(sqlType);

  HostColumnType type = {hostType, 0, static_cast<uint32_t>(columnSize),
                         static_cast<uint32_t>(digits < 0 ? 0 : digits), false};
  // "(p)" or "(p,s)" of the declaration, when it has them.
  size_t open = name.find('(');
  unsigned precision = 0, scale = 0;
  // "DECIMAL(10, 2)" gives 2 fields, "VARCHAR(40)" gives 1 and "INTEGER" gives 0; the blank in the
  // format lets spaces stand before the comma. With fewer than two fields the scale of the
  // describe stays in place.
  int fields =
      open == std::string::npos ? 0 : sscanf(name.c_str() + open, "(%u , %u", &precision, &scale);
  if (fields >= 1) type.precision = precision;
  if (fields == 2) type.scale = scale;
  // "DECIMAL(10)" leaves this false, as does a scale above 28, so only an explicit and usable
  // scale fixes the number of places.
  if (hostType == HostType::Decimal) type.scaleDeclared = fields == 2 && scale <= 28;

  if (IsText(hostType)) {
    // The SQLite driver guesses 255 for a BLOB; its values may be longer.
    unsigned long guessed = hostType == HostType::Blob ? kLongestText : columnSize;
    unsigned long length = fields >= 1 ? precision : guessed;
    // Keeps the length within 1 and kLongestText: "VARCHAR(0)" gets 1 and "VARCHAR(100000)" gets
    // 65536.
    type.length = static_cast<int32_t>(std::min(std::max(length, 1ul), kLongestText));
  } else {
    type.length = ValueSize(hostType);
  }
  return type;
}
