#pragma once
// Where the host keeps things, as the programs that play the host or a driver
// (the stand-ins, the tests, the benchmarks) read and write them: the request
// block's size and fields, the layouts of the records it points to, the
// host's type codes, the DBI command codes they send, and the packed-field
// helpers. The one place outside the
// module where these numbers are written: the module keeps its own
// definition, so that the two check each other. Every record is packed, so
// fields are reached with the helpers at the end, never by a cast.

#include <stdint.h>
#include <string.h>

// The request block: its size, as the host allocates one for each
// connection, and its fields.
enum : unsigned { kRequestBlockSize = 0x400 };
namespace BlockField {
enum : unsigned {
  ErrorText = 0x000,   // text held in the block, 255 bytes with its terminator
  Command = 0x0FF,     // signed 32-bit DBI command
  ReturnCode = 0x103,  // signed 32-bit, 0 is success
  ResultSlot = 0x10B,  // 32-bit value or pointer, by command
  DbmsName = 0x117,    // text held in the block, 128 bytes with its terminator
  LogId = 0x197,
  Server = 0x19B,
  FirstArgument = 0x1A3,  // statement text, table name... by command
  Database = 0x1A7,
  UserId = 0x1AF,
  Lock = 0x1B3,
  DbParm = 0x1B7,
  SecondArgument = 0x1BF,  // bind list, dialog record... by command
  ObjectName = 0x1C3,      // blob column, procedure name
  BlobTable = 0x1C7,
  ColumnList = 0x1D7,    // host list of column descriptors
  SelectCount = 0x1DB,   // signed 32-bit
  SelectBuffer = 0x1DF,  // first 68-byte select buffer entry
  OwnerName = 0x1E7,
  DbmsReturnCode = 0x1F7,  // signed 32-bit
  HostHeap = 0x1FB,
  DriverLookupValue = 0x228,
  ContextSlot = 0x270,
  Recorded = 0x274,  // the bytes up to here are the ones every party knows
};
}

// Room of the texts held in the block, terminator included.
namespace BlockRoom {
enum : unsigned {
  ErrorText = BlockField::Command - BlockField::ErrorText,
  DbmsName = BlockField::LogId - BlockField::DbmsName,
};
}

// The pointer fields of the block that carry a request's texts and records.
const unsigned kBlockArgumentFields[] = {
    BlockField::LogId,     BlockField::Server,         BlockField::FirstArgument,
    BlockField::Database,  BlockField::UserId,         BlockField::Lock,
    BlockField::DbParm,    BlockField::SecondArgument, BlockField::ObjectName,
    BlockField::BlobTable, BlockField::OwnerName,
};

// A host list: a header with a cursor, and nodes that lead to the elements.
namespace HostList {
enum : unsigned {
  HeaderSize = 0x20,
  First = 0x00,
  Last = 0x04,
  Cursor = 0x08,
  Count = 0x14,
  NodeSize = 0x10,
  NodeNext = 0x04,
  NodeElement = 0x08,
};
}

// The column descriptor, the element of the column list.
namespace ColumnField {
enum : unsigned {
  Size = 0x80,
  Name = 0x00,
  ObjectId = 0x04,
  TypeText = 0x0C,
  Length = 0x10,
  DbmsType = 0x14,
  HostType = 0x18,
  ColumnNumber = 0x1C,
  Scale = 0x20,
  Value = 0x68,
  Indicator = 0x6C,
  Precision = 0x7A,
};
}

// One entry of the select buffer; the entries follow each other.
namespace SelectEntryField {
enum : unsigned { Size = 68, Value = 0x00, Indicator = 0x04, Length = 0x08, Type = 0x0C };
}

// The bind descriptor, the element of a bind list: its identifier is held
// at its end, from Identifier on.
namespace BindField {
enum : unsigned { Value = 0x00, Indicator = 0x04, Length = 0x08, Type = 0x10, Identifier = 0x18 };
}

// The procedure parameter descriptor of DBI_RPC_EXECUTE's list.
namespace ParameterField {
enum : unsigned { Size = 0x30, Type = 0x10, ByReference = 0x28, IsArray = 0x2A };
}

// The dialog connect record at SecondArgument of DBI_DIALOG_CONNECT: texts.
namespace DialogField {
enum : unsigned {
  Size = 0x40,
  DbmsName = 0x04,
  Server = 0x08,
  LogId = 0x0C,
  Data = 0x14,
  UserId = 0x18,
  Lock = 0x2A,
  DbParm = 0x2E,
};
}

// The column record of DBI_COLUMN_INFO (SecondArgument) and DBI_CHECK_TABLE
// (FirstArgument): a pointer to the column's name.
namespace ColumnRecordField {
enum : unsigned { Size = 4, Name = 0x00 };
}

// The table check record of DBI_CHECK_TABLE (SecondArgument): two texts held
// in the record, the table's in the room before the owner's.
namespace CheckField {
enum : unsigned { TableName = 0x000, OwnerName = 0x102 };
}

// The record at FirstArgument of DBI_OUTERJOIN_SYNTAX.
namespace OuterJoinRecordField {
enum : unsigned { Size = 0x20, Syntax = 0x10 };
}

// The blob length record: of DBI_WRITE_BLOB at SecondArgument, of
// DBI_READ_BLOB at ResultSlot.
namespace BlobLengthField {
enum : unsigned { Size = 4, Length = 0x00 };
}

// The host's date-time value: microseconds, year - 1900, month 0 to 11,
// day, hour, minute, second.
namespace DateTimeField {
enum : unsigned {
  Size = 11,
  Microseconds = 0,
  Year = 4,
  Month = 6,
  Day = 7,
  Hour = 8,
  Minute = 9,
  Second = 10,
};
}

// The host's type codes.
namespace HostType {
enum : int32_t {
  Char = 1,
  VChar = 2,
  Float = 3,
  Decimal = 4,
  Long = 5,
  Int = 6,
  Date = 7,
  Time = 8,
  DateTime = 9,
  TinyInt = 11,
  LongString = 14,
  Blob = 15,
  Bit = 16,
  Money = 17,
  UInt = 19,
  ULong = 20,
  Float4 = 21,
  Long22 = 22,
};
}

// The sizes of the host's value forms: its decimal, and its date-time
// record (DateTimeField).
enum : unsigned {
  kHostDecimalSize = 16,
  kHostDateTimeSize = DateTimeField::Size,
};

// The DBI command codes that the host's side sends by name.
enum DbiCode : int32_t {
  DBI_COMMIT = 1,
  DBI_COMPILE = 2,
  DBI_CONNECT = 3,
  DBI_DISCONNECT = 4,
  DBI_EXECUTE = 5,
  DBI_ROLLBACK = 6,
  DBI_DATABASE_INFO = 7,
  DBI_TABLE_INFO = 8,
  DBI_COLUMNS_INFO = 9,
  DBI_PREPARE = 21,
  DBI_DESCRIBE = 22,
  DBI_FETCHNEXT = 23,
  DBI_SELBIND = 25,
  DBI_DYN_EXECUTE = 26,
  DBI_GET_AFFECTED_ROWS = 38,
  DBI_DATE_STRING = 49,
  DBI_CURSOR_CONNECT = 52,
  DBI_GET_SELECT_ITEMS = 53,
  DBI_GET_SELECT_INFO = 54,
  DBI_BIND_SELECT_BUFFER = 55,
  DBI_RTFETCHNEXT = 56,
  DBI_UNIQUE_KEY = 61,
  DBI_COLUMN_INFO = 64,
  DBI_DIALOG_CONNECT = 67,
  DBI_COMPLETE_TABLE_INFO = 70,
  DBI_PROC_PREPARE = 75,
  DBI_PARSE = 76,
  DBI_OUTERJOIN_SYNTAX = 84,
  DBI_RUNTIME_EXECUTE = 88,
  DBI_CHECK_TABLE = 111,
  DBI_CURSOR_CONNECTION = 113,
  DBI_CURSOR_LOGIN = 116,
  DBI_READ_BLOB = 120,
  DBI_WRITE_BLOB = 121,
  DBI_SHUTDOWN_INTERFACE = 219,
  DBI_PREPARE_WITHPARM = 224,
  DBI_DBHANDLE = 226,
  DBI_START_TEMPORARY_CONNECT = 229,
  DBI_DEBUG_MESSAGE = 241,
  DBI_PREPARE_FOR_INPUT_PARMS = 243,
  DBI_BIND_FOR_INPUT_PARMS = 244,
  DBI_EXEC_FOR_INPUT_PARMS = 245,
  DBI_DONE_FOR_INPUT_PARMS = 246,
  DBI_RPC_EXECUTE = 248,
};

// Packed-field writers and readers, for records of any kind.
inline void PutInt(void* record, unsigned offset, int32_t value) {
  memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
inline void PutInt16(void* record, unsigned offset, int16_t value) {
  memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
inline void PutPointer(void* record, unsigned offset, const void* pointer) {
  memcpy(static_cast<unsigned char*>(record) + offset, &pointer, sizeof pointer);
}
inline int32_t GetInt(const void* record, unsigned offset) {
  int32_t value;
  memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
inline int16_t GetInt16(const void* record, unsigned offset) {
  int16_t value;
  memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
template <typename T = void>
T* GetPointer(const void* record, unsigned offset) {
  T* pointer;
  memcpy(&pointer, static_cast<const unsigned char*>(record) + offset, sizeof pointer);
  return pointer;
}
