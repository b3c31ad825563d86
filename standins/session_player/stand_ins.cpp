#include "stand_ins.h"

namespace {

HMODULE Load(const std::string& directory, const char* name, std::string* error) {
  HMODULE module = LoadLibraryA((directory + name).c_str());
  if (module == 0) *error = std::string("cannot load ") + directory + name;
  return module;
}

template <typename F>
bool Entry(HMODULE module, const char* name, F* entry, std::string* error) {
  *entry = reinterpret_cast<F>(GetProcAddress(module, name));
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
  return Entry(s->traceModule, "TraceMainDispatcher", &s->traceMainDispatcher, error) &&
         Entry(s->hostRuntime, "QxvmStubSetSetting", &s->setSetting, error) &&
         Entry(s->hostRuntime, "QxvmStubMakeDecimal", &s->makeDecimal, error) &&
         Entry(s->sampleDriver, "SampleDriverQueueAnswer", &s->queueAnswer, error) &&
         Entry(s->sampleDriver, "SampleDriverRejectUnknownCommands", &s->rejectUnknownCommands,
               error);
}
