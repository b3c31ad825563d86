#include "host_records.h"

#include <string.h>

#include "host_layout.h"

namespace {

// The fields that belong to one request and are cleared before the next.
const unsigned kRequestFields[] = {
    BlockField::ReturnCode,     BlockField::ResultSlot,     BlockField::LogId,
    BlockField::Server,         BlockField::FirstArgument,  BlockField::Database,
    BlockField::UserId,         BlockField::Lock,           BlockField::DbParm,
    BlockField::SecondArgument, BlockField::ObjectName,     BlockField::BlobTable,
    BlockField::OwnerName,      BlockField::DbmsReturnCode,
};

// Room of the table name held in the table check record, terminator included.
enum : unsigned { kCheckTableRoom = CheckField::OwnerName - CheckField::TableName };

// Keys that go to the same block field whatever the command is. Some share a field, such as sql
// and clause, and then the later text in the request wins. BuildRequest looks here last, after the
// keys whose place depends on the command.
const struct {
  const char* key;
  unsigned offset;
} kPlainTexts[] = {
    {"userid", BlockField::UserId},
    {"user", BlockField::UserId},
    {"database", BlockField::Database},
    {"logid", BlockField::LogId},
    {"lock", BlockField::Lock},
    {"dbparm", BlockField::DbParm},
    {"server", BlockField::Server},
    {"sql", BlockField::FirstArgument},
    {"clause", BlockField::FirstArgument},
    {"procedure", BlockField::ObjectName},
    {"message", BlockField::SecondArgument},
};

// These texts go into one dialog record instead of the block, and the block's second argument
// points to that record.
const struct {
  const char* key;
  unsigned offset;
} kDialogTexts[] = {
    {"dialog-dbms", DialogField::DbmsName}, {"dialog-server", DialogField::Server},
    {"dialog-logid", DialogField::LogId},   {"dialog-data", DialogField::Data},
    {"dialog-userid", DialogField::UserId}, {"dialog-lock", DialogField::Lock},
    {"dialog-dbparm", DialogField::DbParm},
};

// A host list of `elements`, in order, with its cursor at 0.
unsigned char* MakeHostList(RecordArena& arena, const std::vector<unsigned char*>& elements) {
  // With no elements the result is still a header, with count 0 and null first and last pointers.
  // A driver can tell that from having no list at all.
  unsigned char* header = arena.Record(HostList::HeaderSize);
  unsigned char* previous = 0;
  for (unsigned char* element : elements) {
    unsigned char* node = arena.Record(HostList::NodeSize);
    PutPointer(node, HostList::NodeElement, element);
    // The first element is hung on the header and each later one on the node before it, which
    // keeps the given order.
    if (previous != 0)
      PutPointer(previous, HostList::NodeNext, node);
    else
      PutPointer(header, HostList::First, node);
    PutPointer(header, HostList::Last, node);
    previous = node;
  }
  PutInt(header, HostList::Count, static_cast<int32_t>(elements.size()));
  return header;
}

unsigned char* BindDescriptor(RecordArena& arena, const BindVariable& bind,
                              MakeDecimalFunction makeDecimal) {
  unsigned char* descriptor = arena.Record(BindField::Identifier + bind.identifier.size() + 1);
  unsigned char* value;
  int length = 0;
  if (HostTypeKeepsText(bind.type)) {
    // Every byte of the value, zeros too, and its terminator.
    value = arena.Record(bind.value.size() + 1 > kHostValueRoom ? bind.value.size() + 1
                                                                : kHostValueRoom);
    if (!bind.isNull) {
      memcpy(value, bind.value.data(), bind.value.size());
      length = static_cast<int>(bind.value.size());
    }
  } else {
    value = arena.Record(kHostValueRoom);
    if (!bind.isNull) length = StoreHostValue(bind.type, bind.value.c_str(), value, makeDecimal);
  }
  PutPointer(descriptor, BindField::Value, value);
  PutInt(descriptor, BindField::Indicator,
         bind.hasIndicator ? bind.indicator
         : bind.isNull     ? -1
                           : 0);
  PutInt(descriptor, BindField::Length, bind.hasLength ? bind.length : length > 0 ? length : 0);
  PutInt(descriptor, BindField::Type, bind.type);
  memcpy(descriptor + BindField::Identifier, bind.identifier.c_str(), bind.identifier.size() + 1);
  return descriptor;
}

unsigned char* ParameterDescriptor(RecordArena& arena, const ProcedureParameter& parameter) {
  unsigned char* descriptor = arena.Record(ParameterField::Size);
  PutInt(descriptor, ParameterField::Type, parameter.type);
  PutInt16(descriptor, ParameterField::ByReference, parameter.byReference ? 1 : 0);
  PutInt16(descriptor, ParameterField::IsArray, parameter.isArray ? 1 : 0);
  return descriptor;
}

// A record whose first field points to `name`.
unsigned char* NameRecord(RecordArena& arena, const std::string& name) {
  unsigned char* record = arena.Record(ColumnRecordField::Size);
  PutPointer(record, ColumnRecordField::Name, arena.Text(name));
  return record;
}

// The table check record: the table name held in its first 258 bytes, the
// owner name after them.
unsigned char* CheckRecord(RecordArena& arena, unsigned char* record, const std::string& key,
                           const std::string& text) {
  // The first of the two keys makes the record and the second adds to it, so table and owner end
  // up together in either order.
  if (record == 0) record = arena.Record(CheckField::OwnerName + kHostValueRoom);
  unsigned offset = key == "table" ? CheckField::TableName : CheckField::OwnerName;
  // One byte is kept back for the terminator and a longer text is cut: with 258 bytes of room, a
  // table name of 300 characters keeps 257.
  size_t room = key == "table" ? kCheckTableRoom - 1 : kHostValueRoom - 1;
  size_t length = text.size() < room ? text.size() : room;
  memcpy(record + offset, text.data(), length);
  record[offset + length] = 0;
  return record;
}

}  // namespace

// Adding at the end of a deque does not move the records already in it, so pointers handed out
// earlier stay good until the arena is destroyed.
unsigned char* RecordArena::Record(size_t size) {
  // A little room past the end, so that a reader of a packed field at the
  // record's last bytes stays inside it.
  records_.emplace_back(size + 16, 0);
  return records_.back().data();
}

// Only the characters are copied; the terminator is the extra zeroed byte.
char* RecordArena::Text(const std::string& text) {
  unsigned char* record = Record(text.size() + 1);
  memcpy(record, text.data(), text.size());
  return reinterpret_cast<char*>(record);
}

void BuildRequest(unsigned char* block, const SessionRequest& request, RecordArena& arena,
                  MakeDecimalFunction makeDecimal) {
  block[BlockField::ErrorText] = 0;
  // Without this, an argument the new request leaves out would still point to the previous
  // request's record.
  for (unsigned offset : kRequestFields) PutInt(block, offset, 0);
  PutInt(block, BlockField::Command, request.command);
  // A request without a DBMS name keeps the one in the block, so a connection can name it once and
  // leave it out afterwards.
  if (request.hasDbmsName) {
    memcpy(block + BlockField::DbmsName, request.dbmsName.c_str(), request.dbmsName.size() + 1);
  }

  int32_t command = request.command;
  unsigned char* dialog = 0;
  unsigned char* checkRecord = 0;
  unsigned char* outerJoinRecord = 0;
  if (command == DBI_OUTERJOIN_SYNTAX) {
    // The host always hands in its record; the driver answers in the result slot.
    outerJoinRecord = arena.Record(OuterJoinRecordField::Size);
    PutPointer(block, BlockField::FirstArgument, outerJoinRecord);
  }
  for (const TextArgument& argument : request.texts) {
    const std::string& key = argument.key;
    bool placed = false;
    for (const auto& dialogText : kDialogTexts) {
      if (key != dialogText.key) continue;
      // The first dialog text makes the record and the others fill in the same one.
      if (dialog == 0) dialog = arena.Record(DialogField::Size);
      PutPointer(dialog, dialogText.offset, arena.Text(argument.text));
      PutPointer(block, BlockField::SecondArgument, dialog);
      placed = true;
    }
    if (placed) continue;
    // The tests for a command come before the general ones for the same key. Thus "table" goes to
    // the check record for DBI_CHECK_TABLE, to the blob table field for the blob commands and to
    // the first argument otherwise.
    if (command == DBI_CHECK_TABLE && (key == "table" || key == "owner")) {
      checkRecord = CheckRecord(arena, checkRecord, key, argument.text);
      PutPointer(block, BlockField::SecondArgument, checkRecord);
    } else if (command == DBI_CHECK_TABLE && key == "column") {
      PutPointer(block, BlockField::FirstArgument, NameRecord(arena, argument.text));
    } else if (command == DBI_COLUMN_INFO && key == "column") {
      PutPointer(block, BlockField::SecondArgument, NameRecord(arena, argument.text));
    } else if ((command == DBI_READ_BLOB || command == DBI_WRITE_BLOB) && key == "table") {
      PutPointer(block, BlockField::BlobTable, arena.Text(argument.text));
    } else if (key == "column") {
      PutPointer(block, BlockField::ObjectName, arena.Text(argument.text));
    } else if (key == "table") {
      PutPointer(block, BlockField::FirstArgument, arena.Text(argument.text));
    } else if (key == "owner") {
      PutPointer(block, BlockField::OwnerName, arena.Text(argument.text));
    } else if (key == "syntax") {
      // For DBI_OUTERJOIN_SYNTAX the record made above is used again; another command gets one
      // here.
      if (outerJoinRecord == 0) outerJoinRecord = arena.Record(OuterJoinRecordField::Size);
      PutPointer(outerJoinRecord, OuterJoinRecordField::Syntax, arena.Text(argument.text));
      PutPointer(block, BlockField::FirstArgument, outerJoinRecord);
    } else {
      for (const auto& plain : kPlainTexts) {
        if (key == plain.key) PutPointer(block, plain.offset, arena.Text(argument.text));
      }
    }
  }

  // The flag lets a session pass a list with nothing in it, which is not the same as passing no
  // list.
  if (!request.binds.empty() || request.emptyBindList) {
    std::vector<unsigned char*> descriptors;
    for (const BindVariable& bind : request.binds) {
      descriptors.push_back(BindDescriptor(arena, bind, makeDecimal));
    }
    PutPointer(block, BlockField::SecondArgument, MakeHostList(arena, descriptors));
  }
  // This writes the same argument as the binds, so a request with both ends up with the parameter
  // list.
  if (!request.parameters.empty() || request.emptyParameterList) {
    std::vector<unsigned char*> descriptors;
    for (const ProcedureParameter& parameter : request.parameters) {
      descriptors.push_back(ParameterDescriptor(arena, parameter));
    }
    PutPointer(block, BlockField::SecondArgument, MakeHostList(arena, descriptors));
  }
  if (request.hasBlobLength) {
    unsigned char* lengthRecord = arena.Record(BlobLengthField::Size);
    PutInt(lengthRecord, BlobLengthField::Length, request.blobLength);
    PutPointer(block, BlockField::SecondArgument, lengthRecord);
  }
  // Raw values go in last and so override anything set above. The first member is the byte offset
  // in the block, the second the value, cut to 32 bits.
  for (const auto& field : request.fields) {
    PutInt(block, field.first, static_cast<int32_t>(field.second));
  }
}
