// Every test program waits, after its last test, until each of its threads
// has started (started_threads.cpp of the stand-ins says why): googletest
// starts such threads itself, since on Windows the first assertion (or
// SCOPED_TRACE) of a thread starts a thread that watches for that thread's
// end, and a program that runs one quick test can end before its watcher
// has started, the more so when the machine and the wineserver are busy.

#include <gtest/gtest.h>

#include "started_threads.h"

namespace {

class StartedThreads : public ::testing::Environment {
 public:
  void TearDown() override { WaitForStartedThreads(); }
};

::testing::Environment* const startedThreads =
    ::testing::AddGlobalTestEnvironment(new StartedThreads);

}  // namespace
