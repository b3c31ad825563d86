#include "stand_ins.h"

#include <ctype.h>
#include <string.h>

#include "host_control.h"
#include "module_entry.h"

namespace {

HMODULE Load(const std::string& directory, const char* name, std::string* error) {
  HMODULE module = LoadLibraryA((directory + name).c_str());
  if (module == 0) *error = std::string("cannot load ") + directory + name;
  return module;
}

template <typename F>
bool Entry(HMODULE module, const char* name, F* entry, std::string* error) {
  *entry = EntryOf<F>(module, name);
  if (*entry == 0) *error = std::string("no entry ") + name;
  return *entry != 0;
}

}  // namespace

bool LoadStandIns(const std::string& directory, StandIns* s, std::string* error) {
  // The host runtime first: the module imports it, and the driver's name is
  // found through it.
  if ((s->hostRuntime = Load(directory, "QXVM90.dll", error)) == 0) return false;
  if ((s->traceModule = Load(directory, "QXTRC90.dll", error)) == 0) return false;
  // Loaded here so that the player can script its answers; the module finds
  // it already loaded when it binds the driver.
  if ((s->sampleDriver = Load(directory, "QXSAM90.dll", error)) == 0) return false;
  // Stops at the first missing entry, which leaves the error naming that one.
  return Entry(s->traceModule, "TraceMainDispatcher", &s->traceMainDispatcher, error) &&
         Entry(s->hostRuntime, "QxvmStubSetSetting", &s->setSetting, error) &&
         Entry(s->hostRuntime, "QxvmStubMakeDecimal", &s->makeDecimal, error) &&
         Entry(s->sampleDriver, "SampleDriverQueueAnswer", &s->queueAnswer, error) &&
         Entry(s->sampleDriver, "SampleDriverRejectUnknownCommands", &s->rejectUnknownCommands,
               error);
}

TraceMainDispatcherFunction DriverDispatcherFor(const StandIns& s, const char* dbmsName,
                                                std::string* error) {
  typedef void(WINAPI * ModuleNameService)(uint32_t, uint32_t, char*, const char*, uint32_t);
  // The service is looked up by its ordinal, not by name.
  ModuleNameService moduleName = reinterpret_cast<ModuleNameService>(reinterpret_cast<void*>(
      GetProcAddress(s.hostRuntime, MAKEINTRESOURCEA(kHostDriverModuleName))));
  const char* blank = strchr(dbmsName, ' ');
  std::string realName = blank != 0 ? blank + 1 : dbmsName;
  // "TRACE  odbc" gives ODBC however many blanks separate the words. If nothing but blanks
  // follows, the search returns npos and the whole name is erased.
  realName.erase(0, realName.find_first_not_of(' '));
  for (char& c : realName) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  char module[300] = "";
  // The buffer starts empty, so a missing service or an unanswered name leaves no module to load
  // and ends in the error below.
  if (moduleName != 0) moduleName(0, 0, module, realName.c_str(), 0);
  module[sizeof module - 1] = 0;
  HMODULE driver = module[0] != 0 ? LoadLibraryA(module) : 0;
  TraceMainDispatcherFunction entry = 0;
  if (driver == 0) {
    *error = "no driver module for the DBMS name \"" + std::string(dbmsName) + "\"";
  } else if (!Entry(driver, "DriverDispatcher", &entry, error)) {
    entry = 0;
  }
  return entry;
}
