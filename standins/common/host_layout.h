#pragma once
// Where the host keeps things: the request block's fields and the layouts
// of the records it points to (host lists, column descriptors, select
// buffer entries, bind descriptors, date-time values), as the stand-ins that
// play the host or a driver read and write them. Every record is packed, so
// fields are reached with the readers at the end, never by a cast.

#include <stdint.h>
#include <string.h>

namespace BlockField {
enum : unsigned {
  ErrorText = 0x000,       // text held in the block, 255 bytes with its terminator
  Command = 0x0FF,         // signed 32-bit DBI command
  ReturnCode = 0x103,      // signed 32-bit, 0 is success
  ResultSlot = 0x10B,      // 32-bit value or pointer, by command
  DbmsName = 0x117,        // text held in the block
  LogId = 0x197,
  Server = 0x19B,
  FirstArgument = 0x1A3,   // statement text, table name... by command
  Database = 0x1A7,
  UserId = 0x1AF,
  Lock = 0x1B3,
  DbParm = 0x1B7,
  SecondArgument = 0x1BF,  // bind list, dialog record... by command
  ObjectName = 0x1C3,
  BlobTable = 0x1C7,
  ColumnList = 0x1D7,      // host list of column descriptors
  SelectCount = 0x1DB,     // signed 32-bit
  SelectBuffer = 0x1DF,    // first 68-byte select buffer entry
  OwnerName = 0x1E7,
  DbmsReturnCode = 0x1F7,  // signed 32-bit
  HostHeap = 0x1FB,
  DriverLookupValue = 0x228,
  ContextSlot = 0x270,
  Recorded = 0x274,        // the bytes up to here are the ones every party knows
};
}

enum : unsigned { kErrorTextRoom = BlockField::Command - BlockField::ErrorText };

namespace HostList {
enum : unsigned {
  HeaderSize = 0x20, First = 0x00, Last = 0x04, Cursor = 0x08, Count = 0x14,
  NodeSize = 0x10, NodeNext = 0x04, NodeElement = 0x08,
};
}

namespace ColumnField {
enum : unsigned {
  Size = 0x80, Name = 0x00, ObjectId = 0x04, TypeText = 0x0C, Length = 0x10, DbmsType = 0x14,
  HostType = 0x18, ColumnNumber = 0x1C, Scale = 0x20, Value = 0x68, Indicator = 0x6C,
  Precision = 0x7A,
};
}

namespace SelectEntryField {
enum : unsigned { Size = 68, Value = 0x00, Indicator = 0x04, Length = 0x08, Type = 0x0C };
}

namespace BindField {
enum : unsigned { Value = 0x00, Indicator = 0x04, Length = 0x08, Type = 0x10, Identifier = 0x18 };
}

// The host's date-time value: microseconds, year - 1900, month 0 to 11,
// day, hour, minute, second.
namespace DateTimeField {
enum : unsigned {
  Size = 11, Microseconds = 0, Year = 4, Month = 6, Day = 7, Hour = 8, Minute = 9, Second = 10,
};
}

inline int32_t ReadInt32(const void* record, unsigned offset) {
  int32_t value;
  memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
inline void WriteInt32(void* record, unsigned offset, int32_t value) {
  memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
template <typename T = char>
T* ReadPointerField(const void* record, unsigned offset) {
  T* pointer;
  memcpy(&pointer, static_cast<const unsigned char*>(record) + offset, sizeof pointer);
  return pointer;
}
inline void WritePointerField(void* record, unsigned offset, const void* pointer) {
  memcpy(static_cast<unsigned char*>(record) + offset, &pointer, sizeof pointer);
}
