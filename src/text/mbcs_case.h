#pragma once
// Case conversion that never touches either byte of a double-byte character.

#include <stdint.h>

enum : uint8_t { kMbcsToUpper = 1, kMbcsToLower = 2 };

// Converts the single-byte characters of `text` in place, walking at most
// `maximum` bytes and stopping at the first NUL. Mode bit 0 converts to upper
// case, bit 1 to lower case. Returns the number of bytes walked.
int MbcsConvertCase(char* text, int32_t maximum, uint8_t mode);

// Converts the whole text to upper case in place. Returns `text`.
char* MbcsUpper(char* text);
