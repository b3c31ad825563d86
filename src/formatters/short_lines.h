#pragma once
// The short lines, formatters of the command table like those of the other
// files: the debug message before the call; after it
// the error line of a failed request, the two count lines, the unique key's
// answer, the outer join syntax and the length of a blob read.

#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_builder.h"

// DBI_DEBUG_MESSAGE: the message text at SecondArgument on a line of its
// own; nothing without one.
void TraceDebugMessage(const RequestView& request, const TraceSettings& settings,
                       LineBuilder& line);

// A failed request: a line with the prefix alone, then " Error " and the
// return code at the start of the next, the DBMS's code and the error text
// after it when they are there.
void TraceErrorLine(const RequestView& request, const TraceSettings& settings, LineBuilder& line);

// After DBI_GET_AFFECTED_ROWS: "^ <count> Rows Affected ".
void TraceAffectedRows(const RequestView& request, const TraceSettings& settings,
                       LineBuilder& line);

// After DBI_GET_SELECT_ITEMS: "^ <count> Columns ".
void TraceSelectItemCount(const RequestView& request, const TraceSettings& settings,
                          LineBuilder& line);

// After DBI_UNIQUE_KEY: whether the driver found a unique key.
void TraceUniqueKeyAnswer(const RequestView& request, const TraceSettings& settings,
                          LineBuilder& line);

// After DBI_OUTERJOIN_SYNTAX with its record: " SYNTAX=" and the syntax
// text of the record, or else the one the result slot points to.
void TraceOuterJoinSyntax(const RequestView& request, const TraceSettings& settings,
                          LineBuilder& line);

// After DBI_READ_BLOB with its length record: " LENGTH=" and the length
// read, on the line written last.
void TraceBlobLength(const RequestView& request, const TraceSettings& settings, LineBuilder& line);
