// The SQL that the host sends, the values bound to it, and the select
// buffer that the host describes or binds.

#include "core/host_list.h"
#include "core/trace_context.h"
#include "formatters/host_records.h"
#include "output/line_builder.h"

namespace {

// The host's float-to-decimal service fills a decimal of this size.
const size_t kHostDecimalSize = 16;

// Room for the text of a host decimal. The service takes no size: the
// host's texts are far shorter than this, and the last byte is made a
// terminator after the call whatever the service did.
const size_t kDecimalTextRoom = 200;

// Appends the decimal's text between asterisks. Cleared first, so that a
// service that writes nothing leaves the two asterisks alone.
void AppendDecimalValue(LineBuilder& line, const void* decimal) {
  char text[kDecimalTextRoom];
  text[0] = 0;
  if (decimal != 0) HostDecimalToText(text, decimal);
  text[kDecimalTextRoom - 1] = 0;
  line.Append("*");
  line.Append(text);
  line.Append("*");
}

void AppendBindValue(LineBuilder& line, const void* parameter) {
  const void* value = ReadPointer<void>(parameter, BindParameterField::Value);
  switch (ReadInt32(parameter, BindParameterField::TypeCode)) {
    case kHostVchar:
      line.Append("*");
      line.Append(static_cast<const char*>(value));
      line.Append("*");
      return;
    case kHostFloat: {
      unsigned char decimal[kHostDecimalSize];
      const void* made = 0;
      if (value != 0) {
        HostFloatToDecimal(decimal, static_cast<const double*>(value));
        made = decimal;
      }
      AppendDecimalValue(line, made);
      return;
    }
    case kHostDecimal:
      AppendDecimalValue(line, value);
      return;
    default:
      return;  // the other types are shown without their value
  }
}

}  // namespace

void TraceContext::WriteTitleAndText() {
  LineBuilder& line = output_;
  const char* title = OperationTitle(ReadInt32(requestBlock, RequestField::CommandCode));
  if (title[0] != 0) {
    line.OpenRequestLine();
    line.Append(title);
  }
  // Without a title the colon ends the line written before.
  line.Append(":");

  // The text stands whole and unchanged on its own line, line breaks and all.
  line.OpenRequestLine();
  line.Append(ReadPointer<char>(requestBlock, RequestField::FirstArgument));
}

void TraceContext::TraceStatement() {
  WriteTitleAndText();
  int32_t command = ReadInt32(requestBlock, RequestField::CommandCode);
  if (command == DBI_PREPARE_WITHPARM && showBindings != 0) TraceBindValues();
}

void TraceContext::TraceBindValues() {
  void* parameters = ReadPointer<void>(requestBlock, RequestField::SecondArgument);
  if (parameters == 0 || HostListCount(parameters) == 0) return;

  LineBuilder& line = output_;
  for (HostListWalk walk(parameters); const void* parameter = walk.Element(); walk.Next()) {
    char typeName[28];
    TypeName(typeName, ReadInt32(parameter, BindParameterField::TypeCode));
    line.OpenRequestLine();
    line.Append(typeName);
    line.Format(" Length=%ld", static_cast<long>(ReadInt32(parameter, BindParameterField::Length)));
    line.Append(" ID=");
    // Any length: a long identifier goes out whole, as a piece of its own.
    line.Append(HeldText(parameter, BindParameterField::Identifier));
    line.Append(" ");
    if (ReadInt32(parameter, BindParameterField::Indicator) < 0) {
      line.Append("(NULL)");
    } else {
      AppendBindValue(line, parameter);
    }
  }
}

void TraceContext::TraceSelectBuffer() {
  LineBuilder& line = output_;
  line.OpenRequestLine();
  line.Format("%d Bind Columns", static_cast<int>(ReadInt32(requestBlock, RequestField::SelectCount)));

  const unsigned char* entries = ReadPointer<unsigned char>(requestBlock, RequestField::SelectBuffer);
  if (entries == 0) return;
  // The count is read again before each entry; 64 bits keep the column
  // number from overflowing whatever count the block holds.
  for (int64_t column = 1; column <= ReadInt32(requestBlock, RequestField::SelectCount); ++column) {
    const unsigned char* entry = entries + kSelectEntrySize * (column - 1);
    char typeName[28];
    TypeName(typeName, ReadInt32(entry, SelectEntryField::TypeCode));
    line.OpenRequestLine();
    line.Append(typeName);
    line.Format(" Length=%ld", static_cast<long>(ReadInt32(entry, SelectEntryField::Length)));
  }
}
