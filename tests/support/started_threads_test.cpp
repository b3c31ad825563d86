// A thread that has been made but has not yet run counts as not started;
// once it runs, it has.

#include <gtest/gtest.h>
#include <windows.h>

#include "started_threads.h"

namespace {

DWORD WINAPI SignalAndWait(void* events) {
  HANDLE* pair = static_cast<HANDLE*>(events);
  SetEvent(pair[0]);
  WaitForSingleObject(pair[1], INFINITE);
  return 0;
}

TEST(StartedThreads, AThreadCountsOnceItHasAttached) {
  // Nothing else starting (a passing assertion starts no thread of the
  // test framework's).
  ASSERT_TRUE(AllThreadsStarted());
  HANDLE events[2] = {CreateEventA(0, TRUE, FALSE, 0), CreateEventA(0, TRUE, FALSE, 0)};
  HANDLE thread = CreateThread(0, 0, &SignalAndWait, events, CREATE_SUSPENDED, 0);
  ASSERT_NE(nullptr, thread);
  EXPECT_FALSE(AllThreadsStarted());
  ResumeThread(thread);
  WaitForSingleObject(events[0], INFINITE);
  EXPECT_TRUE(AllThreadsStarted());
  SetEvent(events[1]);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  for (HANDLE event : events) CloseHandle(event);
}

}  // namespace
