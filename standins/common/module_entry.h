#pragma once

#include <windows.h>

// An entry of a loaded module, as the type its caller knows it by.
// GetProcAddress types every entry as one signature of its own; the address
// goes through void* so that the cast says it drops that type, which it
// never described, rather than converting between two function types.
template <typename Function>
Function EntryOf(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
