#pragma once
// Whether every thread of the process has started: each has run the
// program's TLS callback for its attach. Every test program waits for it
// after its last test (started_threads.cpp says why).
bool AllThreadsStarted();
