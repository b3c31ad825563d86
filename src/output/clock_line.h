#pragma once
// The clock line of the trace (CLOCK): the local time, with milliseconds
// and the offset from UTC, on a line of its own in the form of the banner's
// comment lines, so that a reader can tell when the requests after it ran:
//
//   CR LF "/* 2027-01-04 14:22:02.123 +01:00 */"
//
// The offset is that of the moment read, so a change of the local time
// (daylight saving, a clock set back) shows in the next line as it is.

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

// Room enough for any clock line with its CR LF and terminator.
enum : size_t { kClockLineRoom = 64 };

// Writes CR LF and the clock line of the local time `local`, `offsetMinutes`
// east of UTC (west negative), into `out` (room `size`, at least
// kClockLineRoom). Returns its length, terminator excluded; 0 when `size`
// is too small.
size_t ClockLineText(char* out, size_t size, const SYSTEMTIME& local, int32_t offsetMinutes);

// Reads the wall clock and writes its clock line into `out`, as
// ClockLineText. Returns 0 when the system could not tell the local time.
size_t ReadClockLine(char* out, size_t size);
