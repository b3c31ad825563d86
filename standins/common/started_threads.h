#pragma once
// Whether every thread of the process has started: each has run the
// program's TLS callback for its attach (started_threads.cpp says why it
// matters).
bool AllThreadsStarted();

// Waits until every thread of the process has started, or about ten
// seconds: what a program that loads the module does before it ends.
void WaitForStartedThreads();
