/*
 * Copies the host's bind values into buffers owned here and hands them to ODBC as input
 * parameters. Taking a list walks its linked nodes and turns each descriptor into a C type, an SQL
 * type, a size and bytes; one value that cannot be bound empties the whole set. Binding comes
 * later and may be repeated, since it reads only the copies and not the host's memory. ODBC keeps
 * the addresses it is given, so the set must stay unchanged from the bind until the execute is
 * over.
 */
#include "input_parameters.h"

#include <sqlext.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "host_layout.h"
#include "wide_text.h"

namespace {

// An export ordinal, given to GetProcAddress in place of a name.
enum : int { kHostDecimalToText = 5529 };
typedef void(WINAPI* DecimalToTextFunction)(char* text, const void* decimal);

// The host's own service, found the way the host's drivers find it.
std::string DecimalText(const void* decimal) {
  // Looked up once, on the first decimal, and kept for the process. GetModuleHandleA loads
  // nothing, so the host must already have the DLL in memory by then.
  static DecimalToTextFunction service =
      reinterpret_cast<DecimalToTextFunction>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleA("QXVM90.dll"), MAKEINTRESOURCEA(kHostDecimalToText))));
  char text[80] = "";
  if (service != 0) service(text, decimal);
  text[sizeof text - 1] = 0;
  return text;
}

// "YYYY-MM-DD", "HH:MM:SS" or both, with the microseconds when there are any.
std::string DateTimeText(int32_t type, const unsigned char* record) {
  uint32_t microseconds;
  int16_t year;
  memcpy(&microseconds, record + DateTimeField::Microseconds, 4);
  memcpy(&year, record + DateTimeField::Year, 2);
  char date[16], time[24];
  // The record counts years from 1900 and months from 0: year 124, month 0, day 5 gives
  // "2024-01-05".
  _snprintf(date, sizeof date, "%04d-%02d-%02d", year + 1900, record[DateTimeField::Month] + 1,
            record[DateTimeField::Day]);
  int written = _snprintf(time, sizeof time, "%02d:%02d:%02d", record[DateTimeField::Hour],
                          record[DateTimeField::Minute], record[DateTimeField::Second]);
  if (microseconds != 0 && written > 0) {
    // Appended behind the eight characters of the time: 250 microseconds after 13:05:09 give
    // "13:05:09.000250". The remainder keeps the fraction at six digits.
    _snprintf(time + written, sizeof time - written, ".%06lu",
              static_cast<unsigned long>(microseconds % 1000000));
  }
  // _snprintf leaves out the terminator when the text fills the buffer.
  date[sizeof date - 1] = 0;
  time[sizeof time - 1] = 0;
  if (type == HostType::Date) return date;
  if (type == HostType::Time) return time;
  return std::string(date) + " " + time;
}

// Copies the value by memcpy, so the host's pointer need not be aligned for T.
template <typename T>
std::vector<unsigned char> Bytes(const void* value) {
  std::vector<unsigned char> bytes(sizeof(T));
  memcpy(bytes.data(), value, sizeof(T));
  return bytes;
}

std::vector<unsigned char> TextBytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

}  // namespace

// Replaces the values taken before, also when it fails. The walk ends at the count or at the first
// missing node, whichever comes first; no list at all is a success with nothing to bind.
bool InputParameters::Take(const void* list, std::string* problem) {
  parameters_.clear();
  if (list == 0) return true;
  int32_t count = GetInt(list, HostList::Count);
  const unsigned char* node = GetPointer<unsigned char>(list, HostList::First);
  for (int32_t i = 0; i < count && node != 0; ++i) {
    const unsigned char* descriptor = GetPointer<unsigned char>(node, HostList::NodeElement);
    if (descriptor == 0) break;  // a node without an element ends the list
    if (!TakeOne(descriptor, problem)) {
      parameters_.clear();  // no half of a list is bound
      return false;
    }
    node = GetPointer<unsigned char>(node, HostList::NodeNext);
  }
  return true;
}

bool InputParameters::TakeOne(const unsigned char* descriptor, std::string* problem) {
  const unsigned char* value = GetPointer<unsigned char>(descriptor, BindField::Value);
  int32_t indicator = GetInt(descriptor, BindField::Indicator);
  int32_t length = GetInt(descriptor, BindField::Length);
  int32_t type = GetInt(descriptor, BindField::Type);
  // The defaults describe a narrow text. Dates and times keep both types, and decimals change only
  // the SQL type.
  Parameter p = {SQL_C_CHAR, SQL_VARCHAR, 1, 0, {}, 0};
  // A negative indicator or a missing value makes a NULL, which still gets its types below, as
  // ODBC needs them for a NULL too.
  bool isNull = indicator < 0 || value == 0;
  switch (type) {
    case HostType::Char:
    case HostType::VChar:
    case HostType::LongString: {
      std::wstring text =
          isNull ? std::wstring() : WideFromAnsi(reinterpret_cast<const char*>(value));
      p.cType = SQL_C_WCHAR;
      p.sqlType = SQL_WVARCHAR;
      // Counted in UTF-16 units, while the data is counted in bytes: "abc" has size 3 and 6 bytes,
      // without a terminator. An empty text is declared with size 1.
      p.columnSize = std::max<size_t>(text.size(), 1);
      p.data.assign(reinterpret_cast<const unsigned char*>(text.data()),
                    reinterpret_cast<const unsigned char*>(text.data() + text.size()));
      break;
    }
    case HostType::Long:
    case HostType::Long22:
      p.cType = SQL_C_SLONG;
      p.sqlType = SQL_INTEGER;
      p.columnSize = 10;
      if (!isNull) p.data = Bytes<int32_t>(value);
      break;
    case HostType::ULong:
      p.cType = SQL_C_ULONG;
      // One size wider than the host type, because values above 2147483647 do not fit an INTEGER;
      // UInt below goes to INTEGER for the same reason, past 32767.
      p.sqlType = SQL_BIGINT;
      p.columnSize = 10;
      if (!isNull) p.data = Bytes<uint32_t>(value);
      break;
    case HostType::Int:
      p.cType = SQL_C_SSHORT;
      p.sqlType = SQL_SMALLINT;
      p.columnSize = 5;
      if (!isNull) p.data = Bytes<int16_t>(value);
      break;
    case HostType::UInt:
      p.cType = SQL_C_USHORT;
      p.sqlType = SQL_INTEGER;
      p.columnSize = 5;
      if (!isNull) p.data = Bytes<uint16_t>(value);
      break;
    case HostType::TinyInt:
    case HostType::Bit:
      p.cType = SQL_C_UTINYINT;
      p.sqlType = SQL_TINYINT;
      p.columnSize = 3;
      if (!isNull) p.data = Bytes<uint8_t>(value);
      break;
    case HostType::Float:
      p.cType = SQL_C_DOUBLE;
      p.sqlType = SQL_DOUBLE;
      p.columnSize = 15;
      if (!isNull) p.data = Bytes<double>(value);
      break;
    case HostType::Float4:
      p.cType = SQL_C_FLOAT;
      p.sqlType = SQL_REAL;
      p.columnSize = 7;
      if (!isNull) p.data = Bytes<float>(value);
      break;
    case HostType::Decimal:
    case HostType::Money:
      p.sqlType = SQL_DECIMAL;
      if (!isNull) p.data = TextBytes(DecimalText(value));
      if (!isNull) p.digits = value[1];  // the decimal's scale
      // The length of the text, so a sign and a point count too: "-12.50" gives 6.
      p.columnSize = std::max<size_t>(p.data.size(), 1);
      break;
    case HostType::Date:
    case HostType::Time:
    case HostType::DateTime:
      if (!isNull) p.data = TextBytes(DateTimeText(type, value));
      p.columnSize = std::max<size_t>(p.data.size(), 1);
      break;
    case HostType::Blob:
      p.cType = SQL_C_BINARY;
      p.sqlType = SQL_LONGVARBINARY;
      if (!isNull && length > 0) p.data.assign(value, value + length);
      p.columnSize = std::max<size_t>(p.data.size(), 1);
      break;
    default: {
      char text[120];
      _snprintf(text, sizeof text - 1, "host type %ld of bind variable %.60s cannot be bound",
                static_cast<long>(type),
                reinterpret_cast<const char*>(descriptor + BindField::Identifier));
      text[sizeof text - 1] = 0;
      *problem = text;
      return false;
    }
  }
  // Taken before the padding below, so an empty value is bound with length 0 although its buffer
  // holds one byte.
  p.lengthOrIndicator = isNull ? SQL_NULL_DATA : static_cast<SQLLEN>(p.data.size());
  // ODBC wants a buffer even for an empty value.
  if (p.data.empty()) p.data.push_back(0);
  parameters_.push_back(std::move(p));
  return true;
}

// ODBC reads the data and the length only at SQLExecute, through the addresses given here. They
// are taken once the list is complete, since growing the vector would move the parameters. ODBC
// numbers parameters from 1.
SQLRETURN InputParameters::Bind(SQLHSTMT statement) {
  for (size_t i = 0; i < parameters_.size(); ++i) {
    Parameter& p = parameters_[i];
    SQLRETURN result =
        SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, p.cType,
                         p.sqlType, p.columnSize, p.digits, p.data.data(),
                         static_cast<SQLLEN>(p.data.size()), &p.lengthOrIndicator);
    if (!SQL_SUCCEEDED(result)) return result;
  }
  return SQL_SUCCESS;
}
