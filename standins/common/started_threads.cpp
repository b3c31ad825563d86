// Under Wine a process that ends while one of its threads is still starting
// can die of a segmentation fault after it has done all its work. The
// programs that load the module (the test programs, the session player)
// therefore wait, before they end, until each of their threads has started:
// the test framework's own watcher threads, and the module's flusher and the
// system pool's workers that it hands buffer writes to, which a short
// buffered session may leave starting as it ends. A thread has started once
// the program's TLS callback has seen it attach.

#include "started_threads.h"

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

void WaitForStartedThreads() {
  // A thread that never attaches must not keep the program from ending:
  // after ten thousand looks it goes on regardless.
  for (int look = 0; look < 10000 && !AllThreadsStarted(); ++look) Sleep(1);
}
