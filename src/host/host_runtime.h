#pragma once
// The services of the host runtime library QXVM90.dll. The module calls
// nothing else of the host, and every other folder reaches the host through
// these functions. Each may be called from any thread.

#include <stdint.h>
#include <windows.h>

// The host's handle of one of its heaps, as the request block carries it.
typedef uint32_t HostHeap;

// A driver's dispatcher entry: one argument, the request block.
typedef int32_t(WINAPI* DriverDispatcher)(void* requestBlock);

// Returns a block of at least `size` bytes from the host allocator, or 0.
void* HostAllocate(uint32_t size);

// Gives a block from HostAllocate back to the host allocator.
void HostFree(void* block);

// Returns a block of at least `size` bytes from the host heap `heap`, or 0.
void* HostHeapAllocate(HostHeap heap, uint32_t size);

// Gives a block from HostHeapAllocate back to the heap it came from.
void HostHeapFree(HostHeap heap, void* block);

// Reads a string setting of the host into `buffer` (room `size`, terminator
// included). Returns non-zero only when a non-empty value was placed there.
int HostReadSetting(const char* section, const char* key, const char* defaultText, char* buffer,
                    int size);

// Fills the two 20-byte banner text buffers with the host's banner texts.
void HostBannerTexts(char* first, char* second);

// Writes the module name of the driver for `realDbmsName` into the 300-byte
// `moduleName` buffer.
void HostDriverModuleName(HostHeap heap, uint32_t lookupValue, char* moduleName,
                          const char* realDbmsName);

// Returns the dispatcher entry of the driver module `module`, or 0.
DriverDispatcher HostDriverEntry(const char* moduleName, HMODULE module);

// Makes a 16-byte host decimal of the floating-point value.
void HostFloatToDecimal(void* decimal, const double* value);

// Writes the host decimal as a NUL-terminated text into `text`.
void HostDecimalToText(char* text, const void* decimal);
