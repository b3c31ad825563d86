#include "core/trace_context.h"
void TraceContext::TraceFetchedRow() {}
void TraceContext::TraceFetchedBuffer() {}
