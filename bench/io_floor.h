#pragma once
// The floor: the module's own system calls of one session (its file calls
// and, with them, its readings of the performance counter), replayed with
// the same calls on the same kind of handle, with the bytes it wrote and no
// formatting at all.

#include <string>

#include "file_calls.h"

// Replays `log` against the file at `path` (made afresh first), with the
// module's readings of the performance counter too when `readClock` is set.
// Returns the number of writes the system accepted.
size_t ReplayFileCalls(const FileCallLog& log, const std::string& path, bool readClock = false);

// Splits every written piece where a module that wrote each fragment on its
// own would have split it (line break, line prefix, labels, values and
// separators), keeping all other calls. Returns the new log.
FileCallLog SplitIntoFragments(const FileCallLog& log);
