#pragma once
// The names of the DBI command codes, as the command-name label shows them.

#include <stdint.h>

enum : int32_t { kLastNamedCommand = 271 };

// Returns the name of `code`, or the empty text for a code without a name
// (every code outside 1 to 271 among them). Never a null pointer.
const char* DbiCommandName(int32_t code);
