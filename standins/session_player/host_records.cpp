#include "host_records.h"

#include <string.h>

namespace {

enum : unsigned {
  kErrorText = 0x000, kCommand = 0x0FF, kReturnCode = 0x103, kResultSlot = 0x10B,
  kDbmsName = 0x117, kLogId = 0x197, kServer = 0x19B, kFirstArgument = 0x1A3, kDatabase = 0x1A7,
  kUserId = 0x1AF, kLock = 0x1B3, kDbParm = 0x1B7, kSecondArgument = 0x1BF, kObjectName = 0x1C3,
  kBlobTable = 0x1C7, kOwnerName = 0x1E7, kDbmsReturnCode = 0x1F7,
};

// The fields that belong to one request and are cleared before the next.
const unsigned kRequestFields[] = {
    kReturnCode, kResultSlot, kLogId, kServer, kFirstArgument, kDatabase, kUserId, kLock,
    kDbParm, kSecondArgument, kObjectName, kBlobTable, kOwnerName, kDbmsReturnCode,
};

// Commands whose records the builder lays out in their own way.
enum : int32_t {
  kColumnInfo = 64, kOuterJoinSyntax = 84, kCheckTable = 111, kReadBlob = 120, kWriteBlob = 121,
};

enum : unsigned {
  kBindValue = 0x00, kBindIndicator = 0x04, kBindLength = 0x08, kBindType = 0x10,
  kBindIdentifier = 0x18,
  kParameterType = 0x10, kParameterByReference = 0x28, kParameterIsArray = 0x2A,
  kParameterSize = 0x30,
  kCheckTableRoom = 0x102, kCheckOwner = 0x102,
  kOuterJoinRecordSize = 0x20, kOuterJoinSyntaxField = 16,
  kDialogSize = 0x40,
};

const struct {
  const char* key;
  unsigned offset;
} kPlainTexts[] = {
    {"userid", kUserId}, {"user", kUserId}, {"database", kDatabase}, {"logid", kLogId},
    {"lock", kLock}, {"dbparm", kDbParm}, {"server", kServer}, {"sql", kFirstArgument},
    {"clause", kFirstArgument}, {"procedure", kObjectName}, {"message", kSecondArgument},
};

const struct {
  const char* key;
  unsigned offset;
} kDialogTexts[] = {
    {"dialog-dbms", 0x04}, {"dialog-server", 0x08}, {"dialog-logid", 0x0C}, {"dialog-data", 0x14},
    {"dialog-userid", 0x18}, {"dialog-lock", 0x2A}, {"dialog-dbparm", 0x2E},
};

void PutInt(unsigned char* record, unsigned offset, int32_t value) {
  memcpy(record + offset, &value, sizeof value);
}
void PutInt16(unsigned char* record, unsigned offset, int16_t value) {
  memcpy(record + offset, &value, sizeof value);
}
void PutPointer(unsigned char* record, unsigned offset, const void* pointer) {
  memcpy(record + offset, &pointer, sizeof pointer);
}

// A host list of `elements`, in order, with its cursor at 0.
unsigned char* HostList(RecordArena& arena, const std::vector<unsigned char*>& elements) {
  unsigned char* header = arena.Record(0x20);
  unsigned char* previous = 0;
  for (unsigned char* element : elements) {
    unsigned char* node = arena.Record(0x10);
    PutPointer(node, 0x08, element);
    if (previous != 0) PutPointer(previous, 0x04, node);
    else PutPointer(header, 0x00, node);
    PutPointer(header, 0x04, node);
    previous = node;
  }
  PutInt(header, 0x14, static_cast<int32_t>(elements.size()));
  return header;
}

unsigned char* BindDescriptor(RecordArena& arena, const BindVariable& bind,
                              MakeDecimalFunction makeDecimal) {
  unsigned char* descriptor = arena.Record(kBindIdentifier + bind.identifier.size() + 1);
  unsigned char* value = arena.Record(kHostValueRoom);
  int length = 0;
  if (!bind.isNull) length = StoreHostValue(bind.type, bind.value.c_str(), value, makeDecimal);
  PutPointer(descriptor, kBindValue, value);
  PutInt(descriptor, kBindIndicator, bind.hasIndicator ? bind.indicator : bind.isNull ? -1 : 0);
  PutInt(descriptor, kBindLength, bind.hasLength ? bind.length : length > 0 ? length : 0);
  PutInt(descriptor, kBindType, bind.type);
  memcpy(descriptor + kBindIdentifier, bind.identifier.c_str(), bind.identifier.size() + 1);
  return descriptor;
}

unsigned char* ParameterDescriptor(RecordArena& arena, const ProcedureParameter& parameter) {
  unsigned char* descriptor = arena.Record(kParameterSize);
  PutInt(descriptor, kParameterType, parameter.type);
  PutInt16(descriptor, kParameterByReference, parameter.byReference ? 1 : 0);
  PutInt16(descriptor, kParameterIsArray, parameter.isArray ? 1 : 0);
  return descriptor;
}

// A record whose first field points to `name`.
unsigned char* NameRecord(RecordArena& arena, const std::string& name) {
  unsigned char* record = arena.Record(4);
  PutPointer(record, 0, arena.Text(name));
  return record;
}

// The table check record: the table name held in its first 258 bytes, the
// owner name after them.
unsigned char* CheckRecord(RecordArena& arena, unsigned char* record, const std::string& key,
                           const std::string& text) {
  if (record == 0) record = arena.Record(kCheckOwner + kHostValueRoom);
  unsigned offset = key == "table" ? 0 : kCheckOwner;
  size_t room = key == "table" ? kCheckTableRoom - 1 : kHostValueRoom - 1;
  size_t length = text.size() < room ? text.size() : room;
  memcpy(record + offset, text.data(), length);
  record[offset + length] = 0;
  return record;
}

}  // namespace

unsigned char* RecordArena::Record(size_t size) {
  // A little room past the end, so that a reader of a packed field at the
  // record's last bytes stays inside it.
  records_.emplace_back(size + 16, 0);
  return records_.back().data();
}

char* RecordArena::Text(const std::string& text) {
  unsigned char* record = Record(text.size() + 1);
  memcpy(record, text.data(), text.size());
  return reinterpret_cast<char*>(record);
}

void BuildRequest(unsigned char* block, const SessionRequest& request, RecordArena& arena,
                  MakeDecimalFunction makeDecimal) {
  block[kErrorText] = 0;
  for (unsigned offset : kRequestFields) PutInt(block, offset, 0);
  PutInt(block, kCommand, request.command);
  if (request.hasDbmsName) {
    memcpy(block + kDbmsName, request.dbmsName.c_str(), request.dbmsName.size() + 1);
  }

  int32_t command = request.command;
  unsigned char* dialog = 0;
  unsigned char* checkRecord = 0;
  unsigned char* outerJoinRecord = 0;
  if (command == kOuterJoinSyntax) {
    // The host always hands in its record; the driver answers in the result slot.
    outerJoinRecord = arena.Record(kOuterJoinRecordSize);
    PutPointer(block, kFirstArgument, outerJoinRecord);
  }
  for (const TextArgument& argument : request.texts) {
    const std::string& key = argument.key;
    bool placed = false;
    for (const auto& dialogText : kDialogTexts) {
      if (key != dialogText.key) continue;
      if (dialog == 0) dialog = arena.Record(kDialogSize);
      PutPointer(dialog, dialogText.offset, arena.Text(argument.text));
      PutPointer(block, kSecondArgument, dialog);
      placed = true;
    }
    if (placed) continue;
    if (command == kCheckTable && (key == "table" || key == "owner")) {
      checkRecord = CheckRecord(arena, checkRecord, key, argument.text);
      PutPointer(block, kSecondArgument, checkRecord);
    } else if (command == kCheckTable && key == "column") {
      PutPointer(block, kFirstArgument, NameRecord(arena, argument.text));
    } else if (command == kColumnInfo && key == "column") {
      PutPointer(block, kSecondArgument, NameRecord(arena, argument.text));
    } else if ((command == kReadBlob || command == kWriteBlob) && key == "table") {
      PutPointer(block, kBlobTable, arena.Text(argument.text));
    } else if (key == "column") {
      PutPointer(block, kObjectName, arena.Text(argument.text));
    } else if (key == "table") {
      PutPointer(block, kFirstArgument, arena.Text(argument.text));
    } else if (key == "owner") {
      PutPointer(block, kOwnerName, arena.Text(argument.text));
    } else if (key == "syntax") {
      if (outerJoinRecord == 0) outerJoinRecord = arena.Record(kOuterJoinRecordSize);
      PutPointer(outerJoinRecord, kOuterJoinSyntaxField, arena.Text(argument.text));
      PutPointer(block, kFirstArgument, outerJoinRecord);
    } else {
      for (const auto& plain : kPlainTexts) {
        if (key == plain.key) PutPointer(block, plain.offset, arena.Text(argument.text));
      }
    }
  }

  if (!request.binds.empty() || request.emptyBindList) {
    std::vector<unsigned char*> descriptors;
    for (const BindVariable& bind : request.binds) {
      descriptors.push_back(BindDescriptor(arena, bind, makeDecimal));
    }
    PutPointer(block, kSecondArgument, HostList(arena, descriptors));
  }
  if (!request.parameters.empty() || request.emptyParameterList) {
    std::vector<unsigned char*> descriptors;
    for (const ProcedureParameter& parameter : request.parameters) {
      descriptors.push_back(ParameterDescriptor(arena, parameter));
    }
    PutPointer(block, kSecondArgument, HostList(arena, descriptors));
  }
  if (request.hasBlobLength) {
    unsigned char* lengthRecord = arena.Record(4);
    PutInt(lengthRecord, 0, request.blobLength);
    PutPointer(block, kSecondArgument, lengthRecord);
  }
  for (const auto& field : request.fields) {
    PutInt(block, field.first, static_cast<int32_t>(field.second));
  }
}
