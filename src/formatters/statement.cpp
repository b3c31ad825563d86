// The SQL that the host sends, the values bound to it, and the select
// buffer that the host describes or binds.

#include "formatters/statement.h"

#include "formatters/type_names.h"
#include "host/host_list.h"
#include "host/host_records.h"
#include "host/host_runtime.h"
#include "vocabulary/dbi_commands.h"
#include "vocabulary/operation_titles.h"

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
  if (decimal != nullptr) HostDecimalToText(text, decimal);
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
      const void* made = nullptr;
      if (value != nullptr) {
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

void TraceTitleAndText(const RequestView& request, const TraceSettings& settings,
                       LineBuilder& line) {
  const char* title = OperationTitle(request.Command(), settings.level);
  if (title[0] != 0) {
    line.OpenRequestLine();
    line.Append(title);
  }
  // Without a title the colon ends the line written before.
  line.Append(":");

  // The text stands whole and unchanged on its own line, line breaks and all.
  line.OpenRequestLine();
  line.Append(request.Text(RequestField::FirstArgument));
}

void TraceStatement(const RequestView& request, const TraceSettings& settings, LineBuilder& line) {
  TraceTitleAndText(request, settings, line);
  if (request.Command() == DBI_PREPARE_WITHPARM && settings.showBindings != 0) {
    TraceBindValues(request, settings, line);
  }
}

void TraceBindValues(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  const void* parameters = request.Record(RequestField::SecondArgument);
  if (parameters == nullptr || HostListCount(parameters) == 0) return;

  for (HostListWalk walk(parameters); const void* parameter = walk.Element(); walk.Next()) {
    char typeName[kTypeNameRoom];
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

void TraceSelectBuffer(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  line.OpenRequestLine();
  line.Format("%d Bind Columns", static_cast<int>(request.Int32(RequestField::SelectCount)));

  const unsigned char* entries =
      static_cast<const unsigned char*>(request.Record(RequestField::SelectBuffer));
  if (entries == nullptr) return;
  // The count is read again before each entry; 64 bits keep the column
  // number from overflowing whatever count the block holds.
  for (int64_t column = 1; column <= request.Int32(RequestField::SelectCount); ++column) {
    const unsigned char* entry = entries + kSelectEntrySize * (column - 1);
    char typeName[kTypeNameRoom];
    TypeName(typeName, ReadInt32(entry, SelectEntryField::TypeCode));
    line.OpenRequestLine();
    line.Append(typeName);
    line.Format(" Length=%ld", static_cast<long>(ReadInt32(entry, SelectEntryField::Length)));
  }
}
