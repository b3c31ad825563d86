/*
 * Forwards each host service to the matching import of the runtime library, so that callers need
 * neither the imported names nor their calling conventions. The wrappers keep no state and check
 * nothing: arguments and results pass straight through. Only the heap flags and the last argument
 * of the module name lookup are fixed here, both at 0.
 */
#include "host/host_runtime.h"

// The host exports these by number only (see QXVM90.def); the names here
// exist for the linker alone.
extern "C" {
// This pair is __cdecl, the other imports WINAPI, where on 32-bit x86 the callee pops the
// arguments; a declaration with the wrong convention would unbalance the stack.
__declspec(dllimport) void* __cdecl QxvmAllocate(uint32_t size);
__declspec(dllimport) void __cdecl QxvmFree(void* block);
__declspec(dllimport) void* WINAPI QxvmHeapAllocate(HostHeap heap, uint32_t size, uint32_t flags);
__declspec(dllimport) void WINAPI QxvmHeapFree(HostHeap heap, void* block);
__declspec(dllimport) int32_t WINAPI
    QxvmReadSetting(const char* section, const char* key, const char* defaultText, char* buffer,
                    int32_t size);
__declspec(dllimport) void WINAPI QxvmBannerTexts(char* first, char* second);
__declspec(dllimport) void WINAPI
    QxvmDriverModuleName(HostHeap heap, uint32_t lookupValue, char* moduleName,
                         const char* realDbmsName, uint32_t reserved);
__declspec(dllimport) DriverDispatcher WINAPI
    QxvmDriverEntry(const char* moduleName, HMODULE module);
__declspec(dllimport) void WINAPI QxvmFloatToDecimal(void* decimal, const double* value);
__declspec(dllimport) void WINAPI QxvmDecimalToText(char* text, const void* decimal);
}

void* HostAllocate(uint32_t size) { return QxvmAllocate(size); }

void HostFree(void* block) { QxvmFree(block); }

void* HostHeapAllocate(HostHeap heap, uint32_t size) { return QxvmHeapAllocate(heap, size, 0); }

void HostHeapFree(HostHeap heap, void* block) { QxvmHeapFree(heap, block); }

int HostReadSetting(const char* section, const char* key, const char* defaultText, char* buffer,
                    int size) {
  return QxvmReadSetting(section, key, defaultText, buffer, size);
}

void HostBannerTexts(char* first, char* second) { QxvmBannerTexts(first, second); }

void HostDriverModuleName(HostHeap heap, uint32_t lookupValue, char* moduleName,
                          const char* realDbmsName) {
  // The call carries no buffer size, so the caller alone ensures the 300 bytes.
  QxvmDriverModuleName(heap, lookupValue, moduleName, realDbmsName, 0);
}

DriverDispatcher HostDriverEntry(const char* moduleName, HMODULE module) {
  return QxvmDriverEntry(moduleName, module);
}

void HostFloatToDecimal(void* decimal, const double* value) { QxvmFloatToDecimal(decimal, value); }

// No size is passed here either: `text` must have room for the longest decimal and its terminator.
void HostDecimalToText(char* text, const void* decimal) { QxvmDecimalToText(text, decimal); }
