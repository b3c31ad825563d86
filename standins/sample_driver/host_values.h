#pragma once
// Values in the host's own forms, made from texts: what the sample driver
// hands back for a fetched column, and what the session player binds.

#include <stddef.h>
#include <stdint.h>

#include "host_layout.h"

enum : unsigned {
  kHostValueRoom = 256,  // every value buffer, terminator of a text included
};

// The stand-in host's decimal maker (QxvmStubMakeDecimal).
typedef int (*MakeDecimalFunction)(void* decimal, const char* text);

// Returns the host type code of a type name ("CHAR", "VCHAR", ..., "LONG"
// gives 5) or of a decimal number, or -1 for neither. Names in any case.
int32_t HostTypeCode(const char* nameOrNumber);

// Whether values of host type `type` are texts (CHAR, VCHAR, LONGSTRING,
// BLOB and the types without a form of their own): their bytes are the
// value, of any length.
bool HostTypeKeepsText(int32_t type);

// Stores `text` as a value of host type `type` in `buffer` (room
// kHostValueRoom, zeroed first). Texts stay texts, numbers become 8, 16 or
// 32-bit integers, FLOAT and FLOAT4 doubles and floats, DECIMAL and MONEY
// host decimals, DATE, TIME and DATETIME the host's date-time record, from
// "YYYY-MM-DD", "HH:MM:SS[.ffffff]" or both joined by a blank. Types without
// a form of their own keep the text. Returns the value's length in bytes
// (a text's without its terminator), or -1 when the text is no such value.
int StoreHostValue(int32_t type, const char* text, unsigned char* buffer,
                   MakeDecimalFunction makeDecimal);
