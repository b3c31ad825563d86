#pragma once
// The catalogue and object requests: tables, owners, columns, unique keys,
// table checks, blobs, stored and remote procedures. Each is one line of
// title and named objects, written before the request is forwarded; none
// is written for a command without a title.

#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_builder.h"

// DBI_TABLE_INFO and DBI_COMPLETE_TABLE_INFO: the table and its owner.
void TraceTableInfo(const RequestView& request, const TraceSettings& settings, LineBuilder& line);
// DBI_COLUMNS_INFO: the table and its owner.
void TraceColumnsInfo(const RequestView& request, const TraceSettings& settings, LineBuilder& line);
// DBI_COLUMN_INFO: the name of the column record.
void TraceColumnInfo(const RequestView& request, const TraceSettings& settings, LineBuilder& line);
// DBI_UNIQUE_KEY: the table, its owner and the user, one blank after the
// prefix.
void TraceUniqueKey(const RequestView& request, const TraceSettings& settings, LineBuilder& line);
// DBI_CHECK_TABLE: the table, owner and column of its two records.
void TraceCheckTable(const RequestView& request, const TraceSettings& settings, LineBuilder& line);
// DBI_READ_BLOB: the blob's column, table and clause.
void TraceReadBlob(const RequestView& request, const TraceSettings& settings, LineBuilder& line);
// DBI_WRITE_BLOB: as a read, and the length written.
void TraceWriteBlob(const RequestView& request, const TraceSettings& settings, LineBuilder& line);
// DBI_RPC_EXECUTE: the procedure's name, then a line per parameter.
void TraceRemoteProcedure(const RequestView& request, const TraceSettings& settings,
                          LineBuilder& line);
// DBI_PROC_PREPARE: the title line, then the procedure's text on a line of
// its own.
void TraceProcPrepare(const RequestView& request, const TraceSettings& settings, LineBuilder& line);

// A line for each descriptor of the host list `parameterList`.
void TraceProcedureParameters(const void* parameterList, LineBuilder& line);
// The line of one procedure parameter descriptor: " [ARRAY ]TYPE <type>
// [REFERENCE ]", with no prefix, since it belongs to the title line above.
void TraceProcedureParameter(const void* parameter, LineBuilder& line);
