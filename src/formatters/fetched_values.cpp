// The rows that the driver fetched, one line per row.

#include "formatters/fetched_values.h"

#include "formatters/inline_hint.h"
#include "host/host_list.h"
#include "host/host_records.h"
#include "host/host_runtime.h"

namespace {

// Room for the text of a host decimal. The service takes no size: the
// host's texts are far shorter than this, and the last byte is made a
// terminator after the call whatever the service did.
const size_t kDecimalTextRoom = 80;

// Month first, all seven fields.
void AppendDateTime(LineBuilder& line, const void* value) {
  line.AppendDateTime(
      ReadUInt8(value, DateTimeField::Month) + 1, ReadUInt8(value, DateTimeField::Day),
      ReadInt16(value, DateTimeField::Year) + 1900, ReadUInt8(value, DateTimeField::Hour),
      ReadUInt8(value, DateTimeField::Minute), ReadUInt8(value, DateTimeField::Second),
      ReadUInt32(value, DateTimeField::Microseconds));
}

// Appends one column's value: NULL, the conversion failure, or the value in
// the form of its type. A value pointer of 0 shows nothing.
QX_ALWAYS_INLINE void AppendFetchedValue(LineBuilder& line, const void* indicator, int32_t typeCode,
                                         const void* value) {
  // Without an indicator the value is there.
  int32_t state = indicator != nullptr ? ReadInt32(indicator, 0) : 0;
  if (state == kIndicatorNull) {
    line.AppendLiteral("NULL");
    return;
  }
  if (state == kIndicatorBadConversion) {
    line.AppendLiteral("BAD CONVERSION");
    return;
  }
  if (value == nullptr) return;
  switch (typeCode) {
    case kHostChar:
    case kHostVchar:
    case kHostLongString:
      line.Append(static_cast<const char*>(value));
      return;
    case kHostDecimal: {
      char text[kDecimalTextRoom];
      text[0] = 0;
      HostDecimalToText(text, value);
      text[kDecimalTextRoom - 1] = 0;
      line.Append(text);
      return;
    }
    case kHostLong:
    case kHostUlong:
    case kHostLongAlso:
      // ULONG values from 2^31 up read as negative numbers, as the host
      // traces them.
      line.AppendSigned(ReadInt32(value, 0));  // "%ld"
      return;
    case kHostInt:
    case kHostUint:
      line.AppendSigned(ReadInt16(value, 0));  // "%d" of the 16 bits, widened with the sign
      return;
    case kHostDate:
    case kHostTime:
    case kHostDateTime:
      AppendDateTime(line, value);
      return;
    default:
      return;  // the label stands without a value
  }
}

}  // namespace

void TraceFetchedRow(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  line.OpenRequestLine();
  // The list's count is not consulted: the walk alone decides.
  if (const void* columns = request.Record(RequestField::ColumnList)) {
    for (HostListWalk walk(columns); const void* column = walk.Element(); walk.Next()) {
      const char* name = ReadPointer<char>(column, ColumnDescriptorField::Name);
      if (name != nullptr) {
        line.AppendCharacter('\t');
        line.Append(name);
        line.AppendCharacter('=');
      } else {
        line.AppendLiteral("\tCOLUMN=");
      }
      AppendFetchedValue(line, ReadPointer<void>(column, ColumnDescriptorField::Indicator),
                         static_cast<int32_t>(ReadUInt32(column, ColumnDescriptorField::HostType)),
                         ReadPointer<void>(column, ColumnDescriptorField::Value));
    }
  }
}

void TraceFetchedBuffer(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  line.OpenRequestLine();
  const unsigned char* entries =
      static_cast<const unsigned char*>(request.Record(RequestField::SelectBuffer));
  if (entries != nullptr) {
    // The count is read again before each entry; 64 bits keep the column
    // number from overflowing whatever count the block holds.
    for (int64_t column = 1; column <= request.Int32(RequestField::SelectCount); ++column) {
      const unsigned char* entry = entries + kSelectEntrySize * (column - 1);
      line.AppendLiteral("\tCOLUMN=");
      AppendFetchedValue(line, ReadPointer<void>(entry, SelectEntryField::Indicator),
                         ReadInt32(entry, SelectEntryField::TypeCode),
                         ReadPointer<void>(entry, SelectEntryField::Value));
    }
  }
}
