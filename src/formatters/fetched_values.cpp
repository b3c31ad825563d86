// The rows that the driver fetched, one line per row.

#include "core/host_list.h"
#include "core/inline_hint.h"
#include "core/trace_context.h"
#include "formatters/host_records.h"
#include "output/line_builder.h"

namespace {

// Room for the text of a host decimal. The service takes no size: the
// host's texts are far shorter than this, and the last byte is made a
// terminator after the call whatever the service did.
const size_t kDecimalTextRoom = 80;

// Month first, all seven fields.
void AppendDateTime(LineBuilder& line, const void* value) {
  line.AppendDateTime(ReadUInt8(value, DateTimeField::Month) + 1, ReadUInt8(value, DateTimeField::Day),
                      ReadInt16(value, DateTimeField::Year) + 1900,
                      ReadUInt8(value, DateTimeField::Hour), ReadUInt8(value, DateTimeField::Minute),
                      ReadUInt8(value, DateTimeField::Second),
                      ReadUInt32(value, DateTimeField::Microseconds));
}

// Appends one column's value: NULL, the conversion failure, or the value in
// the form of its type. A value pointer of 0 shows nothing.
QX_ALWAYS_INLINE void AppendFetchedValue(LineBuilder& line, const void* indicator,
                                         int32_t typeCode, const void* value) {
  // Without an indicator the value is there.
  int32_t state = indicator != 0 ? ReadInt32(indicator, 0) : 0;
  if (state == kIndicatorNull) {
    line.AppendLiteral("NULL");
    return;
  }
  if (state == kIndicatorBadConversion) {
    line.AppendLiteral("BAD CONVERSION");
    return;
  }
  if (value == 0) return;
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

void TraceContext::TraceFetchedRow() {
  LineBuilder& line = output_;
  line.OpenRequestLine();
  // The list's count is not consulted: the walk alone decides.
  if (void* columns = ReadPointer<void>(requestBlock, RequestField::ColumnList)) {
    for (HostListWalk walk(columns); const void* column = walk.Element(); walk.Next()) {
      const char* name = ReadPointer<char>(column, ColumnDescriptorField::Name);
      if (name != 0) {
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

void TraceContext::TraceFetchedBuffer() {
  LineBuilder& line = output_;
  line.OpenRequestLine();
  const unsigned char* entries = ReadPointer<unsigned char>(requestBlock, RequestField::SelectBuffer);
  if (entries != 0) {
    // The count is read again before each entry; 64 bits keep the column
    // number from overflowing whatever count the block holds.
    for (int64_t column = 1; column <= ReadInt32(requestBlock, RequestField::SelectCount);
         ++column) {
      const unsigned char* entry = entries + kSelectEntrySize * (column - 1);
      line.AppendLiteral("\tCOLUMN=");
      AppendFetchedValue(line, ReadPointer<void>(entry, SelectEntryField::Indicator),
                         ReadInt32(entry, SelectEntryField::TypeCode),
                         ReadPointer<void>(entry, SelectEntryField::Value));
    }
  }
}
