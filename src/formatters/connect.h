#pragma once
// The connection requests, with the parameters that the host hands the
// driver: a heading line, then a line for each parameter present, the
// password values of the DBMS parameters masked.

#include <stddef.h>

#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_builder.h"

// DBI_CONNECT: "CONNECT TO " and the DBMS name held in the block, then the
// parameters the block points to.
void TraceConnect(const RequestView& request, const TraceSettings& settings, LineBuilder& line);

// DBI_DIALOG_CONNECT: "DIALOG CONNECT", " TO " and the DBMS name chosen in
// the dialog record, then the parameters of that record; nothing without
// the record.
void TraceDialogConnect(const RequestView& request, const TraceSettings& settings,
                        LineBuilder& line);

// Room of a connect request's heading, terminator included.
enum : size_t { kConnectHeadingRoom = 160 };

// Writes into `out` (kConnectHeadingRoom bytes) the heading that the first
// line of the connect request holds before its colon, as far as it fits in
// whole characters; the empty text for a dialog connect without its
// record.
void ConnectHeading(const RequestView& request, char* out);
