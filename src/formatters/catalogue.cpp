// The catalogue and object requests: tables, owners, columns, unique keys,
// table checks, blobs, stored and remote procedures. Each is one line of
// title and named objects, written before the request is forwarded.

#include <string.h>

#include "core/host_list.h"
#include "core/trace_context.h"
#include "formatters/host_records.h"
#include "output/line_builder.h"

namespace {

// Opens the line with `lead`, the command's title and the colon. Returns 0,
// having built nothing, when the command has no title.
int OpenTitleLine(LineBuilder& line, const TraceContext& context, const char* lead) {
  const char* title =
      context.OperationTitle(ReadInt32(context.requestBlock, RequestField::CommandCode));
  if (title[0] == 0) return 0;
  line.OpenRequestLine();
  line.Append(lead);
  line.Append(title);
  line.Append(":");
  return 1;
}

// The key and the text, only when the text is present.
void AppendIfPresent(LineBuilder& line, const char* key, const char* text) {
  if (!IsPresent(text)) return;
  line.Append(key);
  line.Append(text);
}

// The table and owner pieces that the table requests share.
void AppendTableAndOwner(LineBuilder& line, const RequestBlock* block) {
  AppendIfPresent(line, " TABLE=", ReadPointer<char>(block, RequestField::FirstArgument));
  AppendIfPresent(line, " OWNER=", ReadPointer<char>(block, RequestField::OwnerName));
}

// The three blob keys stand even without their texts.
void AppendBlobKeys(LineBuilder& line, const RequestBlock* block) {
  line.Append(" COLUMN=");
  line.Append(ReadPointer<char>(block, RequestField::ObjectName));
  line.Append(" TABLE=");
  line.Append(ReadPointer<char>(block, RequestField::BlobTable));
  line.Append(" CLAUSE=");
  line.Append(ReadPointer<char>(block, RequestField::FirstArgument));
}

}  // namespace

void TraceContext::TraceColumnInfo() {
  LineBuilder& line = output_;
  if (!OpenTitleLine(line, *this, "")) return;
  if (const void* column = ReadPointer<void>(requestBlock, RequestField::SecondArgument)) {
    // The key stands even when the record names no column.
    line.Append(" name=");
    line.Append(ReadPointer<char>(column, ColumnRecordField::Name));
  }
}

void TraceContext::TraceColumnsInfo() {
  LineBuilder& line = output_;
  if (!OpenTitleLine(line, *this, "")) return;
  AppendTableAndOwner(line, requestBlock);
}

void TraceContext::TraceTableInfo() {
  LineBuilder& line = output_;
  if (!OpenTitleLine(line, *this, "")) return;
  AppendTableAndOwner(line, requestBlock);
}

void TraceContext::TraceUniqueKey() {
  LineBuilder& line = output_;
  // This title alone stands one blank after the prefix.
  if (!OpenTitleLine(line, *this, " ")) return;
  AppendTableAndOwner(line, requestBlock);
  AppendIfPresent(line, " USER=", ReadPointer<char>(requestBlock, RequestField::UserId));
}

void TraceContext::TraceCheckTable() {
  const void* check = ReadPointer<void>(requestBlock, RequestField::SecondArgument);
  const void* column = ReadPointer<void>(requestBlock, RequestField::FirstArgument);
  if (check == 0 || column == 0) return;
  LineBuilder& line = output_;
  if (!OpenTitleLine(line, *this, "")) return;
  const char* table = HeldText(check, TableCheckField::TableName);
  if (table[0] != 0) {
    // Bounded by its room in the record, should the host fill it to the end.
    line.Append(" TABLE=");
    line.AppendBytes(table, strnlen(table, kTableCheckTableNameRoom));
  }
  AppendIfPresent(line, " OWNER=", HeldText(check, TableCheckField::OwnerName));
  AppendIfPresent(line, " COLUMN=", ReadPointer<char>(column, ColumnRecordField::Name));
}

void TraceContext::TraceReadBlob() {
  LineBuilder& line = output_;
  if (!OpenTitleLine(line, *this, "")) return;
  AppendBlobKeys(line, requestBlock);
}

void TraceContext::TraceWriteBlob() {
  LineBuilder& line = output_;
  if (!OpenTitleLine(line, *this, "")) return;
  AppendBlobKeys(line, requestBlock);
  if (const void* length = ReadPointer<void>(requestBlock, RequestField::SecondArgument)) {
    line.Format(" LENGTH=%ld", static_cast<long>(ReadInt32(length, BlobLengthField::Length)));
  }
}

void TraceContext::TraceRemoteProcedure() {
  LineBuilder& line = output_;
  if (!OpenTitleLine(line, *this, "")) return;
  // The procedure name goes on the title line here; the parameter operation
  // is then handed no name.
  if (const char* name = ReadPointer<char>(requestBlock, RequestField::ObjectName)) {
    line.Append(" ");
    line.Append(name);
  }
  TraceProcedureParameters(0, ReadPointer<void>(requestBlock, RequestField::SecondArgument));
}

void TraceContext::TraceProcedureParameters(const char* procedureName, void* parameterList) {
  if (procedureName != 0) {
    output_.Append(" ");
    output_.Append(procedureName);
  }
  if (parameterList == 0 || HostListCount(parameterList) == 0) return;
  for (HostListWalk walk(parameterList); const void* parameter = walk.Element(); walk.Next()) {
    TraceProcedureParameter(parameter);
  }
}

void TraceContext::TraceProcedureParameter(const void* parameter) {
  char typeName[28];
  TypeName(typeName, ReadInt32(parameter, ProcedureParameterField::TypeCode));
  const char* arrayText = ReadInt16(parameter, ProcedureParameterField::IsArray) != 0 ? "ARRAY " : "";
  const char* referenceText =
      ReadInt16(parameter, ProcedureParameterField::ByReference) != 0 ? "REFERENCE " : "";
  // A parameter line has no prefix: it belongs to the title line above it.
  output_.Append("\r\n");
  output_.Format(" %sTYPE %s %s", arrayText, typeName, referenceText);
}

void TraceContext::TraceProcPrepare() { WriteTitleAndText(); }
