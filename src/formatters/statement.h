#pragma once
// The SQL that the host sends, the values bound to it, and the select
// buffer that the host describes or binds.

#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_builder.h"

// DBI_COMPILE, DBI_PREPARE, DBI_PARSE, DBI_RUNTIME_EXECUTE,
// DBI_PREPARE_WITHPARM and DBI_PREPARE_FOR_INPUT_PARMS: the title line and
// the statement text; for DBI_PREPARE_WITHPARM with ShowBindings the bind
// values after it.
void TraceStatement(const RequestView& request, const TraceSettings& settings, LineBuilder& line);

// A line for each bind parameter of the list at SecondArgument: its type,
// length, identifier and value (DBI_BIND_FOR_INPUT_PARMS, and after a
// statement that carries its binds).
void TraceBindValues(const RequestView& request, const TraceSettings& settings, LineBuilder& line);

// After DBI_GET_SELECT_INFO and DBI_BIND_SELECT_BUFFER: the number of
// select buffer entries, then a line of type and length for each.
void TraceSelectBuffer(const RequestView& request, const TraceSettings& settings,
                       LineBuilder& line);

// The title line with its colon, then the text at FirstArgument on a line
// of its own: a statement or a procedure's text. Without a title the colon
// ends the line written before.
void TraceTitleAndText(const RequestView& request, const TraceSettings& settings,
                       LineBuilder& line);
