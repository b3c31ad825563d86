// The catalogue and object requests: tables, owners, columns, unique keys,
// table checks, blobs, stored and remote procedures. Each is one line of
// title and named objects, written before the request is forwarded.

#include "formatters/catalogue.h"

#include <string.h>

#include "formatters/type_names.h"
#include "formatters/statement.h"
#include "host/host_list.h"
#include "host/host_records.h"
#include "vocabulary/operation_titles.h"

namespace {

// Opens the line with `lead`, the command's title and the colon. Returns
// false, having built nothing, when the command has no title.
bool OpenTitleLine(const RequestView& request, const TraceSettings& settings, LineBuilder& line,
                   const char* lead) {
  const char* title = OperationTitle(request.Command(), settings.level);
  if (title[0] == 0) return false;
  line.OpenRequestLine();
  line.Append(lead);
  line.Append(title);
  line.Append(":");
  return true;
}

// The key and the text, only when the text is present.
void AppendIfPresent(LineBuilder& line, const char* key, const char* text) {
  if (!IsPresent(text)) return;
  line.Append(key);
  line.Append(text);
}

// The table and owner pieces that the table requests share.
void AppendTableAndOwner(LineBuilder& line, const RequestView& request) {
  AppendIfPresent(line, " TABLE=", request.Text(RequestField::FirstArgument));
  AppendIfPresent(line, " OWNER=", request.Text(RequestField::OwnerName));
}

// The three blob keys stand even without their texts.
void AppendBlobKeys(LineBuilder& line, const RequestView& request) {
  line.Append(" COLUMN=");
  line.Append(request.Text(RequestField::ObjectName));
  line.Append(" TABLE=");
  line.Append(request.Text(RequestField::BlobTable));
  line.Append(" CLAUSE=");
  line.Append(request.Text(RequestField::FirstArgument));
}

}  // namespace

void TraceColumnInfo(const RequestView& request, const TraceSettings& settings, LineBuilder& line) {
  if (!OpenTitleLine(request, settings, line, "")) return;
  if (const void* column = request.Record(RequestField::SecondArgument)) {
    // The key stands even when the record names no column.
    line.Append(" name=");
    line.Append(ReadPointer<char>(column, ColumnRecordField::Name));
  }
}

void TraceColumnsInfo(const RequestView& request, const TraceSettings& settings,
                      LineBuilder& line) {
  if (!OpenTitleLine(request, settings, line, "")) return;
  AppendTableAndOwner(line, request);
}

void TraceTableInfo(const RequestView& request, const TraceSettings& settings, LineBuilder& line) {
  if (!OpenTitleLine(request, settings, line, "")) return;
  AppendTableAndOwner(line, request);
}

void TraceUniqueKey(const RequestView& request, const TraceSettings& settings, LineBuilder& line) {
  // This title alone stands one blank after the prefix.
  if (!OpenTitleLine(request, settings, line, " ")) return;
  AppendTableAndOwner(line, request);
  AppendIfPresent(line, " USER=", request.Text(RequestField::UserId));
}

void TraceCheckTable(const RequestView& request, const TraceSettings& settings, LineBuilder& line) {
  const void* check = request.Record(RequestField::SecondArgument);
  const void* column = request.Record(RequestField::FirstArgument);
  if (check == nullptr || column == nullptr) return;
  if (!OpenTitleLine(request, settings, line, "")) return;
  const char* table = HeldText(check, TableCheckField::TableName);
  if (table[0] != 0) {
    // Bounded by its room in the record, should the host fill it to the end.
    line.Append(" TABLE=");
    line.AppendBytes(table, strnlen(table, kTableCheckTableNameRoom));
  }
  AppendIfPresent(line, " OWNER=", HeldText(check, TableCheckField::OwnerName));
  AppendIfPresent(line, " COLUMN=", ReadPointer<char>(column, ColumnRecordField::Name));
}

void TraceReadBlob(const RequestView& request, const TraceSettings& settings, LineBuilder& line) {
  if (!OpenTitleLine(request, settings, line, "")) return;
  AppendBlobKeys(line, request);
}

void TraceWriteBlob(const RequestView& request, const TraceSettings& settings, LineBuilder& line) {
  if (!OpenTitleLine(request, settings, line, "")) return;
  AppendBlobKeys(line, request);
  if (const void* length = request.Record(RequestField::SecondArgument)) {
    line.Format(" LENGTH=%ld", static_cast<long>(ReadInt32(length, BlobLengthField::Length)));
  }
}

void TraceRemoteProcedure(const RequestView& request, const TraceSettings& settings,
                          LineBuilder& line) {
  if (!OpenTitleLine(request, settings, line, "")) return;
  // The procedure name goes on the title line here; the parameter lines
  // are then handed no name.
  if (const char* name = request.Text(RequestField::ObjectName)) {
    line.Append(" ");
    line.Append(name);
  }
  TraceProcedureParameters(request.Record(RequestField::SecondArgument), line);
}

void TraceProcedureParameters(const void* parameterList, LineBuilder& line) {
  if (parameterList == nullptr || HostListCount(parameterList) == 0) return;
  for (HostListWalk walk(parameterList); const void* parameter = walk.Element(); walk.Next()) {
    TraceProcedureParameter(parameter, line);
  }
}

void TraceProcedureParameter(const void* parameter, LineBuilder& line) {
  char typeName[kTypeNameRoom];
  TypeName(typeName, ReadInt32(parameter, ProcedureParameterField::TypeCode));
  const char* arrayText =
      ReadInt16(parameter, ProcedureParameterField::IsArray) != 0 ? "ARRAY " : "";
  const char* referenceText =
      ReadInt16(parameter, ProcedureParameterField::ByReference) != 0 ? "REFERENCE " : "";
  // A parameter line has no prefix: it belongs to the title line above it.
  line.Append("\r\n");
  line.Format(" %sTYPE %s %s", arrayText, typeName, referenceText);
}

void TraceProcPrepare(const RequestView& request, const TraceSettings& settings,
                      LineBuilder& line) {
  TraceTitleAndText(request, settings, line);
}
