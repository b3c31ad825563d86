#pragma once
// The I/O floor: the module's own file calls of one session, replayed with
// the same system calls on the same kind of handle, with the bytes it wrote
// and no formatting at all.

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

// Joins the writes that one request makes after its driver call (timing
// suffix, error line, result lines) into one write, as a module that built
// its whole post-call output before writing would make it. Needs the marks
// of a recorded log.
FileCallLog CoalesceWritesAfterDriverCall(const FileCallLog& log);
