#pragma once
// Bounded formatting with the system's wsprintf conventions ("%ld", "%lu",
// "%x", "%03I64u", "%5.5s"...).

#include <stdarg.h>
#include <stddef.h>

// Formats into `buffer` (room `size`, terminator included) and returns the
// length of the text placed there. A text that does not fit is cut, never
// in the middle of a double-byte character, and always terminated.
int FormatText(char* buffer, size_t size, const char* format, ...);
int FormatTextV(char* buffer, size_t size, const char* format, va_list arguments);
