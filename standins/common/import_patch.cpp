/*
 * Finds one function, by name, among the imports of a module that is already mapped in memory, and
 * swaps the address its calls go through. Each descriptor has two parallel tables: one still leads
 * to the names, the other holds the addresses resolved by the loader, so both are walked in step.
 * The first match ends the search.
 */
#include "import_patch.h"

#include <string.h>

void* PatchImport(HMODULE module, const char* dllName, const char* functionName,
                  void* replacement) {
  unsigned char* base = reinterpret_cast<unsigned char*>(module);
  IMAGE_DOS_HEADER* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  IMAGE_NT_HEADERS* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  IMAGE_DATA_DIRECTORY directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return 0;
  for (IMAGE_IMPORT_DESCRIPTOR* import =
           reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       import->Name != 0; ++import) {
    if (_stricmp(reinterpret_cast<const char*>(base + import->Name), dllName) != 0) continue;
    // Without the separate name table there is nothing left to compare, since the address table no
    // longer leads to names.
    if (import->OriginalFirstThunk == 0) continue;
    IMAGE_THUNK_DATA* names =
        reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    IMAGE_THUNK_DATA* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      // An import by ordinal holds a number here, which must not be followed as an offset to a
      // name.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      IMAGE_IMPORT_BY_NAME* byName =
          reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), functionName) != 0) continue;
      DWORD oldProtection;
      VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                     &oldProtection);
      void* previous = reinterpret_cast<void*>(addresses->u1.Function);
      addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, oldProtection,
                     &oldProtection);
      return previous;
    }
  }
  return 0;
}
