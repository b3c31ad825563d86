/*
 * Keeps the one lock of the runtime and the log of host calls that tests read back. LogCall copies
 * each call into a fixed-size record, and the QxvmStub functions count, fetch and clear those
 * records. The lock is not recursive, so code that holds a StandInLock must not call LogCall or
 * another function that takes it.
 */
#include "stand_in.h"

#include <string.h>

#include <atomic>
#include <vector>

namespace {

SRWLOCK lock = SRWLOCK_INIT;
// Read without the lock on every call, so that a host with its log off
// pays nothing for it.
std::atomic<bool> logging(true);
std::vector<HostCall>* callLog = 0;  // made on first use, never destroyed
// A full log drops new calls and keeps the oldest ones.
const size_t kMaximumLoggedCalls = 100000;

}  // namespace

StandInLock::StandInLock() { AcquireSRWLockExclusive(&lock); }
StandInLock::~StandInLock() { ReleaseSRWLockExclusive(&lock); }

// With size 4, "abcdef" becomes "abc" and its terminator. A null source gives an empty text, and
// size 0 writes nothing, not even the terminator.
void CopyBounded(char* destination, size_t size, const char* source) {
  if (size == 0) return;
  size_t length = source != 0 ? strlen(source) : 0;
  if (length > size - 1) length = size - 1;
  if (length > 0) memcpy(destination, source, length);
  destination[length] = 0;
}

void LogCall(int service, const uint32_t* args, int argCount, uint32_t result, const char* text0,
             const char* text1, const char* text2) {
  if (!logging.load(std::memory_order_relaxed)) return;
  StandInLock guard;
  if (callLog == 0) callLog = new std::vector<HostCall>();
  if (callLog->size() >= kMaximumLoggedCalls) return;
  HostCall call;
  // Arguments beyond argCount and null texts read as zero or empty in the record.
  memset(&call, 0, sizeof call);
  call.service = service;
  for (int i = 0; i < argCount && i < 5; ++i) call.args[i] = args[i];
  call.result = result;
  CopyBounded(call.texts[0], sizeof call.texts[0], text0);
  CopyBounded(call.texts[1], sizeof call.texts[1], text1);
  CopyBounded(call.texts[2], sizeof call.texts[2], text2);
  callLog->push_back(call);
}

void ResetCallLog() {
  logging = true;
  if (callLog != 0) callLog->clear();
}

extern "C" void QxvmStubReset(void) {
  StandInLock guard;
  // The resets run under the guard taken above, so none of them may take the lock itself.
  ResetSettings();
  ResetDriverLookup();
  ResetAllocatorFaults();
  ResetDecimalText();
  ResetCallLog();
}

extern "C" void QxvmStubSetLogging(int on) {
  StandInLock guard;
  logging = on != 0;
}

extern "C" int QxvmStubCallCount(void) {
  StandInLock guard;
  return callLog != 0 ? static_cast<int>(callLog->size()) : 0;
}

extern "C" int QxvmStubGetCall(int index, HostCall* call) {
  StandInLock guard;
  // The sign is tested before the cast, which would turn -1 into a huge index. On 0 the caller's
  // record is left untouched.
  if (callLog == 0 || index < 0 || static_cast<size_t>(index) >= callLog->size()) return 0;
  *call = (*callLog)[index];
  return 1;
}

extern "C" void QxvmStubClearCalls(void) {
  StandInLock guard;
  if (callLog != 0) callLog->clear();
}
