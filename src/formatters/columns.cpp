#include "core/trace_context.h"
void TraceContext::TypeName(char*, int32_t) const {}
void TraceContext::TraceColumnDescriptions() {}
