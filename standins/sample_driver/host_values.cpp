#include "host_values.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Long22 has no name here, so HostTypeCode reaches it only through the number 22.
const struct {
  const char* name;
  int32_t code;
} kTypeNames[] = {
    {"CHAR", HostType::Char},
    {"VCHAR", HostType::VChar},
    {"FLOAT", HostType::Float},
    {"DECIMAL", HostType::Decimal},
    {"LONG", HostType::Long},
    {"INT", HostType::Int},
    {"DATE", HostType::Date},
    {"TIME", HostType::Time},
    {"DATETIME", HostType::DateTime},
    {"TINYINT", HostType::TinyInt},
    {"LONGSTRING", HostType::LongString},
    {"BLOB", HostType::Blob},
    {"BIT", HostType::Bit},
    {"MONEY", HostType::Money},
    {"UINT", HostType::UInt},
    {"ULONG", HostType::ULong},
    {"FLOAT4", HostType::Float4},
};

// Parses a whole decimal integer within [low, high].
bool ParseInteger(const char* text, long long low, long long high, long long* value) {
  // On an empty text strtoll stops at the terminator, so without this test "" would pass as 0.
  if (text[0] == 0) return false;
  char* end = 0;
  long long parsed = strtoll(text, &end, 10);
  // Anything left after the digits fails. On overflow strtoll returns a limit of long long, which
  // lies outside the ranges passed in here.
  if (*end != 0 || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool ParseDouble(const char* text, double* value) {
  if (text[0] == 0) return false;
  char* end = 0;
  *value = strtod(text, &end);
  return *end == 0;
}

// The host's date-time record: microseconds (32 bits), year - 1900 (16
// bits), month 0 to 11, day, hour, minute, second.
bool StoreDateTime(const char* text, unsigned char* record) {
  int year = 1900, month = 1, day = 0, hour = 0, minute = 0, second = 0;
  unsigned long micro = 0;
  char fraction[8] = "";
  int used = 0;
  const char* time = text;
  // The count from %n demands all ten characters: 2004-3-12 matches three numbers but uses only
  // nine, and then fails as a time too.
  if (sscanf(text, "%4d-%2d-%2d%n", &year, &month, &day, &used) == 3 && used == 10) {
    time = text + used;
    if (*time == ' ')
      ++time;
    else if (*time != 0)
      return false;
  } else {
    // For 15:04:05 the failed match has already put 15 in year, so the defaults must be restored.
    month = 1;  // a time alone leaves the date fields at their zero values
    year = 1900;
    day = 0;
  }
  if (*time != 0) {
    used = 0;
    if (sscanf(time, "%2d:%2d:%2d%n", &hour, &minute, &second, &used) != 3 || used != 8) {
      return false;
    }
    if (time[used] == '.') {
      if (sscanf(time + used + 1, "%6[0-9]", fraction) != 1 ||
          strlen(time + used + 1) != strlen(fraction)) {
        return false;
      }
      micro = strtoul(fraction, 0, 10);
      // Scales to microseconds: .5 reads as 5 and gains five zeros to give 500000, while .000250
      // stays 250.
      for (size_t digits = strlen(fraction); digits < 6; ++digits) micro *= 10;
    } else if (time[used] != 0) {
      return false;
    }
  }
  // Day 0 must pass, since a time alone leaves it there.
  if (month < 1 || month > 12 || day > 31 || hour > 23 || minute > 59 || second > 59) return false;
  uint32_t microseconds = static_cast<uint32_t>(micro);
  int16_t yearField = static_cast<int16_t>(year - 1900);
  memcpy(record, &microseconds, 4);
  memcpy(record + 4, &yearField, 2);
  record[6] = static_cast<unsigned char>(month - 1);
  record[7] = static_cast<unsigned char>(day);
  record[8] = static_cast<unsigned char>(hour);
  record[9] = static_cast<unsigned char>(minute);
  record[10] = static_cast<unsigned char>(second);
  return true;
}

int StoreText(const char* text, unsigned char* buffer) {
  size_t length = strlen(text);
  if (length > kHostValueRoom - 1) length = kHostValueRoom - 1;
  memcpy(buffer, text, length);
  buffer[length] = 0;
  return static_cast<int>(length);
}

}  // namespace

// Names are tried before numbers. A number is not checked against the known types, so 99 comes
// back as 99.
int32_t HostTypeCode(const char* nameOrNumber) {
  for (const auto& type : kTypeNames) {
    if (_stricmp(type.name, nameOrNumber) == 0) return type.code;
  }
  long long number;
  if (ParseInteger(nameOrNumber, -2147483647LL - 1, 2147483647LL, &number)) {
    return static_cast<int32_t>(number);
  }
  return -1;
}

bool HostTypeKeepsText(int32_t type) {
  switch (type) {
    case HostType::Long:
    case HostType::ULong:
    case HostType::Long22:
    case HostType::Int:
    case HostType::UInt:
    case HostType::TinyInt:
    case HostType::Bit:
    case HostType::Float:
    case HostType::Float4:
    case HostType::Decimal:
    case HostType::Money:
    case HostType::Date:
    case HostType::Time:
    case HostType::DateTime:
      return false;
    default:
      return true;
  }
}

int StoreHostValue(int32_t type, const char* text, unsigned char* buffer,
                   MakeDecimalFunction makeDecimal) {
  memset(buffer, 0, kHostValueRoom);
  long long integer;
  double real;
  switch (type) {
    case HostType::Long:
    case HostType::ULong:
    case HostType::Long22: {
      // The range joins signed and unsigned 32-bit values, which share their bytes: -1 and
      // 4294967295 both store FF FF FF FF.
      if (!ParseInteger(text, -2147483647LL - 1, 4294967295LL, &integer)) return -1;
      uint32_t value = static_cast<uint32_t>(integer);
      memcpy(buffer, &value, 4);
      return 4;
    }
    case HostType::Int:
    case HostType::UInt: {
      if (!ParseInteger(text, -32768, 65535, &integer)) return -1;
      uint16_t value = static_cast<uint16_t>(integer);
      memcpy(buffer, &value, 2);
      return 2;
    }
    case HostType::TinyInt:
    case HostType::Bit:
      if (!ParseInteger(text, -128, 255, &integer)) return -1;
      buffer[0] = static_cast<unsigned char>(integer);
      return 1;
    case HostType::Float:
      if (!ParseDouble(text, &real)) return -1;
      memcpy(buffer, &real, sizeof real);
      return sizeof real;
    case HostType::Float4: {
      if (!ParseDouble(text, &real)) return -1;
      float value = static_cast<float>(real);
      memcpy(buffer, &value, sizeof value);
      return sizeof value;
    }
    case HostType::Decimal:
    case HostType::Money:
      if (makeDecimal == 0 || !makeDecimal(buffer, text)) return -1;
      return kHostDecimalSize;
    case HostType::Date:
    case HostType::Time:
    case HostType::DateTime:
      return StoreDateTime(text, buffer) ? static_cast<int>(kHostDateTimeSize) : -1;
    // The text types and unknown codes end here and cannot fail: a longer text is cut to 255
    // bytes.
    default:
      return StoreText(text, buffer);
  }
}
