#pragma once
// The columns that the driver described.

#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_builder.h"

// After DBI_DESCRIBE and DBI_SELBIND that succeeded: a line for each
// column descriptor of the list at ColumnList, with the five type numbers
// under LEVEL's select-description flag (bit 1).
void TraceColumnDescriptions(const RequestView& request, const TraceSettings& settings,
                             LineBuilder& line);
