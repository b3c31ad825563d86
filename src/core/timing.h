#pragma once
// Timing of the real driver's work on one request, and its trace suffix.

#include <stddef.h>
#include <stdint.h>

// The start reading of one request: a counter value (0 when none was taken)
// or, without a counter frequency, a tick count in milliseconds.
struct TimingStart {
  int64_t counter;
  uint32_t ticks;
};

// Takes the start reading: of the performance counter when its frequency
// `counterFrequency` is known, else of the tick count.
TimingStart StartTiming(int64_t counterFrequency);

// The room a timing suffix is made in: the longest, " (" with 20 digits,
// the point, 20 digits and " MilliSeconds)", takes 58 bytes with its
// terminator.
enum : size_t { kTimingSuffixRoom = 64 };

// Takes the end reading and formats the timing suffix into `buffer` (room
// `size`, at least kTimingSuffixRoom). Returns its length: 0 when there is
// nothing to write, as when a counter reading failed.
int FormatTimingSuffix(int64_t counterFrequency, const TimingStart& start, char* buffer,
                       size_t size);
