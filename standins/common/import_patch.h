#pragma once
// Patching a loaded module's import address table, so that a test or the
// session player can see and steer what the module asks of the system
// (message boxes, WIN.INI reads, the clock) without any branch in the module.

#include <windows.h>

// Replaces the address that `module` imports for `functionName` of
// `dllName` (compared without regard to case) with `replacement`. Returns
// the address it replaced, or 0 when the module imports no such function.
void* PatchImport(HMODULE module, const char* dllName, const char* functionName, void* replacement);
