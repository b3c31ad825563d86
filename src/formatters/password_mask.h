#pragma once
// Masking of passwords in DBMS parameter texts. A connect string commonly
// carries one (PWD=... or Password=...), and the trace file is readable by
// whoever can read the disk, so the values of those keys never reach it.

#include <stddef.h>

class LineBuilder;

// The text that stands for a masked value, whatever its length.
extern const char kPasswordMask[];

// Finds the first value of a PWD or PASSWORD key (any case, at the start of
// a key) in `text`. Returns 1 and the value's bounds, quotes excluded, or 0.
// An unquoted value runs to the next ";", quote or the end; a value opened
// by a quote or a brace runs to the matching one.
int FindPasswordValue(const char* text, const char** valueStart, const char** valueEnd);

// Appends `dbParm` to the line with every password value replaced by the mask.
void AppendMaskedDbParm(LineBuilder& line, const char* dbParm);
