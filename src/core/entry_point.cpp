// The module's exports and its load notification.

#include <windows.h>

#include "core/trace_context.h"
#include "host/request_block.h"
#include "output/buffer_flusher.h"

namespace {

// Saved at process attach, before any request can arrive; read-only after.
HINSTANCE moduleInstanceHandle = nullptr;

}  // namespace

extern "C" int32_t WINAPI TraceMainDispatcher(RequestBlock* requestBlock) {
  if (requestBlock == nullptr) return 0;
  void* slot = requestBlock + RequestField::ContextSlot;
  if (ReadPointer<TraceContext>(requestBlock, RequestField::ContextSlot) == nullptr) {
    CreateTraceContext(moduleInstanceHandle, requestBlock, slot);
  }
  if (TraceContext* context = ReadPointer<TraceContext>(requestBlock, RequestField::ContextSlot)) {
    context->Dispatch();
  }
  return 0;
}

extern "C" int32_t WINAPI WEP(int32_t) { return 1; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) moduleInstanceHandle = instance;
  // Unloading releases nothing: open contexts belong to their connections.
  // What waits in a buffer is written; when the process ends (`reserved`
  // set) the other threads are gone, perhaps holding locks, and none is
  // taken.
  if (reason == DLL_PROCESS_DETACH) WriteBuffersAtTheEnd(reserved != nullptr);
  return TRUE;
}
