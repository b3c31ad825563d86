// Host type names, and the columns that the driver described.

#include "formatters/columns.h"

#include "host/host_list.h"
#include "host/host_records.h"

namespace {

// Codes 1 to 22 in order; the codes the host leaves unnamed read "????".
const char* const kTypeNames[] = {
    "CHAR",     "VCHAR", "FLOAT",   "DECIMAL", "LONG",   "INT",        "DATE", "TIME",
    "DATETIME", "????",  "TINYINT", "????",    "????",   "LONGSTRING", "BLOB", "BIT",
    "MONEY",    "????",  "UINT",    "ULONG",   "FLOAT4", "LONG",
};
const uint32_t kNamedTypeCount = sizeof kTypeNames / sizeof kTypeNames[0];

}  // namespace

void TypeName(char* buffer, int32_t typeCode) {
  // Unsigned after subtracting 1, so that 0 and negative codes fall outside.
  uint32_t index = static_cast<uint32_t>(typeCode) - 1;
  // The names are short ASCII texts, so a plain copy is exact in every mode.
  const char* name = index < kNamedTypeCount ? kTypeNames[index] : "????";
  size_t length = 0;
  while (name[length] != 0 && length < kTypeNameRoom - 1) {
    buffer[length] = name[length];
    ++length;
  }
  buffer[length] = 0;
}

void TraceColumnDescriptions(const RequestView& request, const TraceSettings& settings,
                             LineBuilder& line) {
  if (request.ReturnCode() != 0) return;
  const void* columns = request.Record(RequestField::ColumnList);
  if (columns == nullptr || HostListCount(columns) == 0) return;

  for (HostListWalk walk(columns); const void* column = walk.Element(); walk.Next()) {
    line.OpenRequestLine();
    const char* name = ReadPointer<char>(column, ColumnDescriptorField::Name);
    if (IsPresent(name)) {
      line.AppendLiteral("name=");
      line.Append(name);
    }
    int32_t objectId = ReadInt32(column, ColumnDescriptorField::ObjectId);
    if (objectId != 0) {
      line.AppendLiteral(",objid=");  // ",objid=%ld"
      line.AppendSigned(objectId);
    }
    const char* dbmsTypeName = ReadPointer<char>(column, ColumnDescriptorField::TypeNameText);
    if (IsPresent(dbmsTypeName)) {
      line.AppendLiteral(",dsntype=");
      line.Append(dbmsTypeName);
    }
    line.AppendLiteral(",len=");  // ",len=%ld"
    line.AppendSigned(ReadInt32(column, ColumnDescriptorField::Length));
    uint32_t hostType = ReadUInt32(column, ColumnDescriptorField::HostType);
    char typeName[kTypeNameRoom];
    TypeName(typeName, static_cast<int32_t>(hostType));
    if (typeName[0] != 0) {
      line.AppendLiteral(",type=");
      line.Append(typeName);
    }
    if (settings.level.selectDescriptions) {
      // ",qxt=%u,dbt=%u,ct=%u,prec=%u,scale=%u"
      line.AppendLiteral(",qxt=");
      line.AppendUnsigned(hostType);
      line.AppendLiteral(",dbt=");
      line.AppendUnsigned(ReadUInt32(column, ColumnDescriptorField::DbmsType));
      line.AppendLiteral(",ct=");
      line.AppendUnsigned(ReadUInt32(column, ColumnDescriptorField::Further));
      line.AppendLiteral(",prec=");
      line.AppendUnsigned(ReadUInt32(column, ColumnDescriptorField::Precision));
      line.AppendLiteral(",scale=");
      line.AppendUnsigned(ReadUInt32(column, ColumnDescriptorField::Scale));
    }
  }
}
