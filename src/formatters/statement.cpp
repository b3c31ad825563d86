#include "core/trace_context.h"
void TraceContext::TraceStatement() {}
void TraceContext::TraceBindValues() {}
void TraceContext::TraceSelectBuffer() {}
