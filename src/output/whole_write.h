#pragma once
// One write of a run of bytes to an append-only trace file, as the trace
// makes every write: the system may take fewer bytes than it was given and
// say so (a disk that fills up), and the rest follows until all is written
// or a write is refused.

#include <stddef.h>
#include <windows.h>

// Writes the `length` bytes at `bytes` to `file`. Returns 1 when all of
// them went, 0 when the system refused the rest, which is then dropped and
// never tried again. An empty run still makes its one call.
int WriteWhole(HANDLE file, const char* bytes, size_t length);
