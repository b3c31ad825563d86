// The banner texts, the real DBMS name to module name mapping and the
// driver entry lookup.

#include <string.h>

#include <map>
#include <string>

#include "stand_in.h"

namespace {

const char kDefaultFirstBanner[] = "QX Virtual Machine";
const char kDefaultSecondBanner[] = "9.0.3 Build 7012";
const char kDefaultEntryName[] = "DriverDispatcher";

// Room for 19 characters and the terminator. The buffers start with the same texts as the
// defaults, so the services answer properly even before a first reset.
char firstBanner[20] = "QX Virtual Machine";
char secondBanner[20] = "9.0.3 Build 7012";
// Created by the first QxvmStubMapDbms call; until then it is 0, and readers must check for that.
std::map<std::string, std::string>* mapping = 0;
char entryName[128] = "DriverDispatcher";
bool entryDisabled = false;

// Narrows an address to the 32 bits that a logged argument holds.
uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

void ResetDriverLookup() {
  CopyBounded(firstBanner, sizeof firstBanner, kDefaultFirstBanner);
  CopyBounded(secondBanner, sizeof secondBanner, kDefaultSecondBanner);
  // Emptied but not deleted, so the map is used again by later mappings.
  if (mapping != 0) mapping->clear();
  CopyBounded(entryName, sizeof entryName, kDefaultEntryName);
  entryDisabled = false;
}

extern "C" void QxvmStubSetBannerTexts(const char* first, const char* second) {
  StandInLock guard;
  CopyBounded(firstBanner, sizeof firstBanner, first);
  CopyBounded(secondBanner, sizeof secondBanner, second);
}

extern "C" void QxvmStubMapDbms(const char* realDbmsName, const char* moduleName) {
  StandInLock guard;
  if (mapping == 0) mapping = new std::map<std::string, std::string>();
  // A null name removes the entry and brings back the built-up name, while "" is stored as an
  // entry of its own. Removing a name that was not mapped does nothing.
  if (moduleName == 0) {
    mapping->erase(realDbmsName);
  } else {
    (*mapping)[realDbmsName] = moduleName;
  }
}

extern "C" void QxvmStubSetDriverEntryName(const char* exportName) {
  StandInLock guard;
  // Null is kept as a flag, so that the lookup is skipped altogether instead of being tried with
  // an empty name.
  entryDisabled = exportName == 0;
  CopyBounded(entryName, sizeof entryName, exportName != 0 ? exportName : "");
}

extern "C" void WINAPI StandInBannerTexts(char* first, char* second) {
  {
    StandInLock guard;
    // Both buffers of the caller must have room for 20 bytes.
    CopyBounded(first, 20, firstBanner);
    CopyBounded(second, 20, secondBanner);
  }
  uint32_t args[2] = {Word(first), Word(second)};
  LogCall(kHostBannerTexts, args, 2, 0, first, second);
}

// The module name of a real DBMS: the mapping's, or else "QX", the first
// three characters of the name and "90.dll" (SAMPLE gives QXSAM90.dll).
extern "C" void WINAPI StandInDriverModuleName(uint32_t heap, uint32_t lookupValue,
                                               char* moduleName, const char* realDbmsName,
                                               uint32_t reserved) {
  bool fill = true;
  std::string name;
  {
    StandInLock guard;
    // The default-made iterator only completes the expression when there is no map; the test below
    // checks `mapping` again before it looks at `it`.
    auto it =
        mapping != 0 ? mapping->find(realDbmsName) : std::map<std::string, std::string>::iterator();
    if (mapping != 0 && it != mapping->end()) {
      name = it->second;
      // An empty mapped name leaves the caller's buffer as it was.
      fill = !name.empty();
    } else {
      // Shorter names are used whole and the case is kept: DB gives QXDB90.dll.
      name = "QX" + std::string(realDbmsName, strnlen(realDbmsName, 3)) + "90.dll";
    }
  }
  // The caller's buffer must hold 300 bytes.
  if (fill) CopyBounded(moduleName, 300, name.c_str());
  uint32_t args[5] = {heap, lookupValue, Word(moduleName), Word(realDbmsName), reserved};
  LogCall(kHostDriverModuleName, args, 5, 0, realDbmsName, fill ? name.c_str() : "");
}

// `module` alone decides where the export is looked up; `moduleName` is only logged. The name is
// copied under the lock, so the lookup itself runs without it.
extern "C" void* WINAPI StandInDriverEntry(const char* moduleName, HMODULE module) {
  char name[128];
  bool disabled;
  {
    StandInLock guard;
    CopyBounded(name, sizeof name, entryName);
    disabled = entryDisabled;
  }
  // An export that the module does not have also gives 0, and the call is logged with that result.
  void* entry = disabled ? 0 : reinterpret_cast<void*>(GetProcAddress(module, name));
  uint32_t args[2] = {Word(moduleName), Word(module)};
  LogCall(kHostDriverEntry, args, 2, Word(entry), moduleName);
  return entry;
}
