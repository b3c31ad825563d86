#pragma once
// The rows that the driver fetched, one line per row: each column's name
// (or COLUMN) and its value in the form of its host type.

#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_builder.h"

// After DBI_FETCHNEXT: the values that the column descriptors of the list
// at ColumnList point to.
void TraceFetchedRow(const RequestView& request, const TraceSettings& settings, LineBuilder& line);

// After DBI_RTFETCHNEXT: the values of the select buffer entries.
void TraceFetchedBuffer(const RequestView& request, const TraceSettings& settings,
                        LineBuilder& line);
