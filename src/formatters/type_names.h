#pragma once
// The host's type names, as the column, bind and parameter lines show them.

#include <stddef.h>
#include <stdint.h>

// The room of a type name: the longest, "LONGSTRING", with its terminator.
enum : size_t { kTypeNameRoom = 11 };

// Copies the name of the host type `typeCode` into `buffer` (room of at
// least kTypeNameRoom bytes); "????" for a code without a name. Never the
// empty text.
void TypeName(char* buffer, int32_t typeCode);
