#pragma once
// The operation titles: the phrase that opens a request's line in the trace.
// A pure function of the command and the LEVEL setting, so that it can be
// linked and asked alone.

#include <stdint.h>

#include "vocabulary/level_flags.h"

// Returns the title of `code` under the LEVEL flags `level`, or the empty
// text for a code without one. The select-description flag gives four
// titles, the further-titles flag two more. Never a null pointer.
const char* OperationTitle(int32_t code, const LevelFlags& level);
