#pragma once
// The operation titles: the phrase that opens a request's line in the trace.
// A pure function of the command and the LEVEL setting, so that it can be
// linked and asked alone.

#include <stdint.h>

// Returns the title of `code` at LEVEL `level`, or the empty text for a
// code without one. Bit 1 of the level gives the four select-description
// titles, bit 2 two further ones. Never a null pointer.
const char* OperationTitle(int32_t code, uint32_t level);
