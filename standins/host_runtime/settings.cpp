// The settings service. Values set by QxvmStubSetSetting come first; other
// keys are read from the ini file named by the environment variable
// QXVM_INI, when it is set.

#include <string.h>

#include <map>
#include <string>

#include "stand_in.h"

namespace {

std::map<std::string, std::string>* values = 0;

// Joins section and key with a newline, so "ab" with "c" and "a" with "bc" stay two keys, then
// lowers the case, so lookups ignore it. A null part counts as empty. The unsigned char cast keeps
// tolower defined for bytes above 127.
std::string KeyOf(const char* section, const char* key) {
  std::string text = std::string(section ? section : "") + "\n" + (key ? key : "");
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void ResetSettings() {
  if (values != 0) values->clear();
}

extern "C" void QxvmStubSetSetting(const char* section, const char* key, const char* value) {
  StandInLock guard;
  if (values == 0) values = new std::map<std::string, std::string>();
  if (value == 0) {
    values->erase(KeyOf(section, key));
  } else {
    (*values)[KeyOf(section, key)] = value;
  }
}

extern "C" int32_t WINAPI StandInReadSetting(const char* section, const char* key,
                                             const char* defaultText, char* buffer, int32_t size) {
  bool found = false;
  {
    // The block ends the guard before LogCall below, which takes the same lock; an SRW lock cannot
    // be taken twice by one thread.
    StandInLock guard;
    if (values != 0) {
      auto it = values->find(KeyOf(section, key));
      if (it != values->end()) {
        CopyBounded(buffer, static_cast<size_t>(size), it->second.c_str());
        found = true;
      }
    }
  }
  if (!found) {
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("QXVM_INI", path, sizeof path);
    // Unset gives 0, and a path too long for the buffer gives the size it needs; both fall back to
    // the default text.
    if (length > 0 && length < sizeof path) {
      GetPrivateProfileStringA(section, key, defaultText, buffer, static_cast<DWORD>(size), path);
    } else {
      CopyBounded(buffer, static_cast<size_t>(size), defaultText);
    }
  }
  // Tells whether the text is non-empty, not whether the key was found: a key set to "" gives 0.
  int32_t result = size > 0 && buffer[0] != 0 ? 1 : 0;
  uint32_t args[5] = {0, 0, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)),
                      static_cast<uint32_t>(size)};
  LogCall(kHostReadSetting, args, 5, static_cast<uint32_t>(result), section, key, defaultText);
  return result;
}
