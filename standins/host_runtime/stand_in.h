#pragma once
// Shared state of the stand-in host runtime. Every piece is guarded by the
// one lock, since tests drive connections from many threads at once.

#include <windows.h>

#include <stdint.h>

#include "host_control.h"

class StandInLock {
 public:
  StandInLock();
  ~StandInLock();
  StandInLock(const StandInLock&) = delete;
  StandInLock& operator=(const StandInLock&) = delete;
};

// Appends a call to the log when logging is on. Texts may be 0.
void LogCall(int service, const uint32_t* args, int argCount, uint32_t result,
             const char* text0 = 0, const char* text1 = 0, const char* text2 = 0);

// Copies `source` into `destination` of room `size`, cut and terminated.
void CopyBounded(char* destination, size_t size, const char* source);

// Resets of the parts, called by QxvmStubReset under the lock.
void ResetSettings();
void ResetDriverLookup();
void ResetAllocatorFaults();
void ResetDecimalText();
void ResetCallLog();
