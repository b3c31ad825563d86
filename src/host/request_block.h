#pragma once
// The host's request block: one packed record per DBI request, shared by the
// host, this module and the real driver. The host owns it; the module reads
// the request from it and writes only the bytes named below as its own.
//
// The record is packed: 32-bit fields stand at odd offsets, so every access
// goes through the readers at the end of this header, never a cast.

#include <stdint.h>
#include <string.h>

typedef unsigned char RequestBlock;

static_assert(sizeof(void*) == 4, "the request block holds 32-bit pointers");

namespace RequestField {
enum : unsigned {
  ErrorText = 0x000,          // text held in the record, up to CommandCode
  CommandCode = 0x0FF,        // signed 32-bit DBI command
  ReturnCode = 0x103,         // signed 32-bit, 0 is success
  ResultSlot = 0x10B,         // 32-bit value or pointer, by command
  DbmsName = 0x117,           // text held in the record, up to LogId
  LogId = 0x197,              // pointer to text
  Server = 0x19B,             // pointer to text
  FirstArgument = 0x1A3,      // pointer, by command
  Database = 0x1A7,           // pointer to text
  UserId = 0x1AF,             // pointer to text
  Lock = 0x1B3,               // pointer to text
  DbParm = 0x1B7,             // pointer to text
  SecondArgument = 0x1BF,     // pointer, by command
  ObjectName = 0x1C3,         // pointer to text: blob column, procedure name
  BlobTable = 0x1C7,          // pointer to text
  ColumnList = 0x1D7,         // pointer to a host list of column descriptors
  SelectCount = 0x1DB,        // signed 32-bit number of select buffer entries
  SelectBuffer = 0x1DF,       // pointer to the first 68-byte entry
  OwnerName = 0x1E7,          // pointer to text
  DbmsReturnCode = 0x1F7,     // signed 32-bit
  HostHeap = 0x1FB,           // 32-bit host heap handle
  DriverLookupValue = 0x228,  // 32-bit, passed through to the host
  ContextSlot = 0x270,        // pointer to the connection's trace context
};
}

// Room of the texts held inside the record, terminator included.
enum : unsigned {
  kErrorTextRoom = RequestField::CommandCode - RequestField::ErrorText,  // 255
  kDbmsNameRoom = RequestField::LogId - RequestField::DbmsName,          // 128
  kRequestBlockMinimumSize = RequestField::ContextSlot + 4,
};

// The dialog-connect record that DBI_DIALOG_CONNECT points to at SecondArgument.
namespace DialogConnectField {
enum : unsigned {
  DbmsName = 0x04,
  Server = 0x08,
  LogId = 0x0C,
  Data = 0x14,
  UserId = 0x18,
  Lock = 0x2A,
  DbParm = 0x2E,
};
}

// The record that DBI_OUTERJOIN_SYNTAX points to at FirstArgument.
namespace OuterJoinField {
enum : unsigned { Syntax = 16 };  // pointer to the syntax text
}

// The host list: a linked list of descriptors with a cursor in its header.
namespace HostListField {
enum : unsigned { First = 0x00, Last = 0x04, Cursor = 0x08, Count = 0x14 };
}
namespace HostListNodeField {
enum : unsigned { Next = 0x04, Element = 0x08 };
}

// Readers and writers of packed fields, in host records of any kind.
inline int32_t ReadInt32(const void* record, unsigned offset) {
  int32_t value;
  memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
inline uint32_t ReadUInt32(const void* record, unsigned offset) {
  uint32_t value;
  memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
inline int16_t ReadInt16(const void* record, unsigned offset) {
  int16_t value;
  memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
inline uint8_t ReadUInt8(const void* record, unsigned offset) {
  return static_cast<const unsigned char*>(record)[offset];
}
inline void WriteInt32(void* record, unsigned offset, int32_t value) {
  memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
template <typename T = char>
inline T* ReadPointer(const void* record, unsigned offset) {
  T* pointer;
  memcpy(&pointer, static_cast<const unsigned char*>(record) + offset, sizeof pointer);
  return pointer;
}
inline void WritePointer(void* record, unsigned offset, const void* pointer) {
  memcpy(static_cast<unsigned char*>(record) + offset, &pointer, sizeof pointer);
}
// A text held inside a record, at its offset.
inline char* HeldText(void* record, unsigned offset) {
  return reinterpret_cast<char*>(static_cast<unsigned char*>(record) + offset);
}
inline const char* HeldText(const void* record, unsigned offset) {
  return reinterpret_cast<const char*>(static_cast<const unsigned char*>(record) + offset);
}
// A text is present when its pointer is not 0 and it is not empty.
inline bool IsPresent(const char* text) { return text != nullptr && text[0] != 0; }
