// Every test program waits, after its last test, until each of its threads
// has started. Under Wine a process that ends while one of its threads is
// still starting can die of a segmentation fault after it has done all its
// work. googletest starts such threads itself: on Windows the first
// assertion (or SCOPED_TRACE) of a thread starts a thread that watches for
// that thread's end, and a program that runs one quick test can end before
// its watcher has started, the more so when the machine and the wineserver
// are busy. A thread has started once the program's TLS callback has seen
// it attach.

#include "support/started_threads.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

namespace {

// Threads that have attached, by identifier. Written in the loader's
// callback, so without allocation: a fixed table, filled in order.
enum { kRecordedThreads = 4096 };
volatile LONG attachedCount = 0;
volatile DWORD attachedThreads[kRecordedThreads];

void NTAPI OnThreadAttach(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_PROCESS_ATTACH && reason != DLL_THREAD_ATTACH) return;
  LONG slot = InterlockedIncrement(&attachedCount) - 1;
  if (slot < kRecordedThreads) attachedThreads[slot] = GetCurrentThreadId();
}

__attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK threadAttachCallback =
    OnThreadAttach;

bool HasAttached(DWORD thread) {
  LONG count = attachedCount;
  if (count > kRecordedThreads) return true;  // too many to tell: do not wait for them
  for (LONG i = 0; i < count; ++i) {
    if (attachedThreads[i] == thread) return true;
  }
  return false;
}

}  // namespace

bool AllThreadsStarted() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return true;
  DWORD process = GetCurrentProcessId();
  bool started = true;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more && started;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process && !HasAttached(entry.th32ThreadID)) started = false;
  }
  CloseHandle(snapshot);
  return started;
}

namespace {

class StartedThreads : public ::testing::Environment {
 public:
  void TearDown() override {
    // A thread that never attaches must not keep the program from ending:
    // after ten thousand looks it goes on regardless.
    for (int look = 0; look < 10000 && !AllThreadsStarted(); ++look) Sleep(1);
  }
};

::testing::Environment* const startedThreads =
    ::testing::AddGlobalTestEnvironment(new StartedThreads);

}  // namespace
