#pragma once
// Host type names, and the columns that the driver described.

#include <stddef.h>
#include <stdint.h>

#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_builder.h"

// The room of a type name: the longest, "LONGSTRING", with its terminator.
enum : size_t { kTypeNameRoom = 11 };

// Copies the name of the host type `typeCode` into `buffer` (room of at
// least kTypeNameRoom bytes); "????" for a code without a name. Never the
// empty text.
void TypeName(char* buffer, int32_t typeCode);

// After DBI_DESCRIBE and DBI_SELBIND that succeeded: a line for each
// column descriptor of the list at ColumnList, with the five type numbers
// when bit 1 of LEVEL is set.
void TraceColumnDescriptions(const RequestView& request, const TraceSettings& settings,
                             LineBuilder& line);
