#include "core/trace_context.h"
void TraceContext::TraceTableInfo() {}
void TraceContext::TraceColumnsInfo() {}
void TraceContext::TraceColumnInfo() {}
void TraceContext::TraceUniqueKey() {}
void TraceContext::TraceCheckTable() {}
void TraceContext::TraceReadBlob() {}
void TraceContext::TraceWriteBlob() {}
void TraceContext::TraceRemoteProcedure() {}
void TraceContext::TraceProcedureParameters(const char*, void*) {}
void TraceContext::TraceProcedureParameter(const void*) {}
void TraceContext::TraceProcPrepare() {}
