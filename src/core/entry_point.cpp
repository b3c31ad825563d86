// The module's exports and its load notification.

#include <windows.h>

#include "core/request_block.h"
#include "core/trace_context.h"

namespace {

// Saved at process attach, before any request can arrive; read-only after.
HINSTANCE moduleInstanceHandle = 0;

}  // namespace

extern "C" int32_t WINAPI TraceMainDispatcher(RequestBlock* requestBlock) {
  if (requestBlock == 0) return 0;
  void* slot = requestBlock + RequestField::ContextSlot;
  if (ReadPointer<TraceContext>(requestBlock, RequestField::ContextSlot) == 0) {
    CreateTraceContext(moduleInstanceHandle, requestBlock, slot);
  }
  if (TraceContext* context = ReadPointer<TraceContext>(requestBlock, RequestField::ContextSlot)) {
    context->Dispatch();
  }
  return 0;
}

extern "C" int32_t WINAPI WEP(int32_t) { return 1; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) moduleInstanceHandle = instance;
  // Unloading releases nothing: open contexts belong to their connections.
  return TRUE;
}
