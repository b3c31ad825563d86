/*
 * Writes the state of a request block as text that can be compared between two runs. After a line
 * with the outcome fields it follows the linked column list node by node, then steps through the
 * select buffer as a plain array. Both pass their type, indicator and value pointers to Indicated,
 * which decides whether Value may read the value at all. The values are read through the driver's
 * own pointers, so the call belongs right after the request, before another one changes them.
 */
#include "block_results.h"

#include <stdio.h>
#include <string.h>

#include "byte_text.h"
#include "dbi_names.h"
#include "host_layout.h"
#include "host_values.h"

namespace {

// The parameters are long so that an int32_t is widened to match %ld. A format may use fewer than
// three of them, and text beyond 159 characters is cut.
std::string Format(const char* format, long a, long b = 0, long c = 0) {
  char text[160];
  snprintf(text, sizeof text, format, a, b, c);
  return text;
}

std::string Hex(const unsigned char* bytes, size_t count) {
  std::string out;
  char pair[4];
  for (size_t i = 0; i < count; ++i) {
    snprintf(pair, sizeof pair, "%02x", bytes[i]);
    out += pair;
  }
  return out;
}

// The type alone decides how many bytes are read, except for an unknown type, where the length
// counts too. Numbers are copied out with memcpy because a packed value need not be aligned.
std::string Value(int32_t type, const unsigned char* value, int32_t length) {
  if (value == 0) return "(no value)";
  int16_t shortValue;
  double doubleValue;
  float floatValue;
  char text[64];
  switch (type) {
    case HostType::Char:
    case HostType::VChar:
    case HostType::LongString:
      return "\"" + VisibleBytes(reinterpret_cast<const char*>(value)) + "\"";
    case HostType::Long:
    case HostType::ULong:
    case HostType::Long22:
      return Format("%ld", GetInt(value, 0));
    case HostType::Int:
    case HostType::UInt:
      memcpy(&shortValue, value, 2);
      return Format("%ld", shortValue);
    case HostType::Float:
      memcpy(&doubleValue, value, sizeof doubleValue);
      // 17 significant digits tell any two doubles apart, as 9 do for floats, so a difference in
      // the last bit shows: 0.1 is written as 0.10000000000000001.
      snprintf(text, sizeof text, "%.17g", doubleValue);
      return text;
    case HostType::Float4:
      memcpy(&floatValue, value, sizeof floatValue);
      snprintf(text, sizeof text, "%.9g", floatValue);
      return text;
    case HostType::Decimal:
    case HostType::Money:
      return "decimal " + Hex(value, kHostDecimalSize);
    case HostType::Date:
    case HostType::Time:
    case HostType::DateTime:
      return "date-time " + Hex(value, kHostDateTimeSize);
    default:
      // A length from 1 to 31 is taken as it is, and anything else shows 32 bytes: length 8 gives
      // 16 hex digits, while 0 and 200 both give 64.
      return "bytes " + Hex(value, length > 0 && length < 32 ? length : 32);
  }
}

// With indicator -1 or -2 the value is left out, as it carries no data then. A missing indicator
// counts as 0, so the value is shown.
std::string Indicated(const int32_t* indicator, int32_t type, const unsigned char* value,
                      int32_t length) {
  int32_t state = indicator != 0 ? GetInt(indicator, 0) : 0;
  std::string out = indicator != 0 ? Format(" indicator=%ld", state) : " no indicator";
  if (state == -1 || state == -2) return out;
  return out + " value=" + Value(type, value, length);
}

}  // namespace

std::string BlockResults(int line, const unsigned char* block) {
  int32_t command = GetInt(block, BlockField::Command);
  char text[BlockRoom::ErrorText + 1];
  // The error text may fill its field with no terminator, so it is copied to a buffer one byte
  // longer and ended there.
  memcpy(text, block + BlockField::ErrorText, BlockRoom::ErrorText);
  text[BlockRoom::ErrorText] = 0;
  std::string out =
      Format("line %ld: %ld", line, command) + " " + DbiNameOf(command) +
      Format(" rc=%ld dbmsrc=%ld slot=%ld", GetInt(block, BlockField::ReturnCode),
             GetInt(block, BlockField::DbmsReturnCode), GetInt(block, BlockField::ResultSlot)) +
      " text=\"" + VisibleBytes(text) + "\"\n";

  const unsigned char* list = GetPointer<unsigned char>(block, BlockField::ColumnList);
  int32_t count = list != 0 ? GetInt(list, HostList::Count) : 0;
  const unsigned char* node = list != 0 ? GetPointer<unsigned char>(list, HostList::First) : 0;
  // The walk ends at the stated count or at the first null node or element, whichever comes first,
  // so a count that is too high does not lead past the list.
  for (int32_t i = 0; i < count && node != 0; ++i) {
    const unsigned char* d = GetPointer<unsigned char>(node, HostList::NodeElement);
    if (d == 0) break;
    // A null name is normal here: the sample driver describes COUNT(*) without one.
    const char* name = GetPointer<char>(d, ColumnField::Name);
    const char* typeText = GetPointer<char>(d, ColumnField::TypeText);
    int32_t type = GetInt(d, ColumnField::HostType);
    int32_t length = GetInt(d, ColumnField::Length);
    out += "  column " + std::string(name != 0 ? name : "(none)") + " " +
           std::string(typeText != 0 ? typeText : "(none)") +
           Format(" objid=%ld len=%ld type=%ld", GetInt(d, ColumnField::ObjectId), length, type) +
           Format(" dbt=%ld ct=%ld", GetInt(d, ColumnField::DbmsType),
                  GetInt(d, ColumnField::ColumnNumber)) +
           Format(" prec=%ld scale=%ld", GetInt(d, ColumnField::Precision),
                  GetInt(d, ColumnField::Scale)) +
           Indicated(GetPointer<int32_t>(d, ColumnField::Indicator), type,
                     GetPointer<unsigned char>(d, ColumnField::Value), length) +
           "\n";
    node = GetPointer<unsigned char>(node, HostList::NodeNext);
  }

  int32_t entries = GetInt(block, BlockField::SelectCount);
  const unsigned char* entry = GetPointer<unsigned char>(block, BlockField::SelectBuffer);
  // A null buffer gives no lines, whatever the count says. Entries are numbered from 1 in the
  // output.
  for (int32_t i = 0; entry != 0 && i < entries; ++i, entry += SelectEntryField::Size) {
    int32_t type = GetInt(entry, SelectEntryField::Type);
    int32_t length = GetInt(entry, SelectEntryField::Length);
    out += Format("  entry %ld len=%ld type=%ld", i + 1, length, type) +
           Indicated(GetPointer<int32_t>(entry, SelectEntryField::Indicator), type,
                     GetPointer<unsigned char>(entry, SelectEntryField::Value), length) +
           "\n";
  }
  return out;
}
