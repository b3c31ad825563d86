// The columns that the driver described.

#include "formatters/column_descriptions.h"

#include "formatters/type_names.h"
#include "host/host_list.h"
#include "host/host_records.h"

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
    line.AppendLiteral(",type=");
    line.Append(typeName);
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
