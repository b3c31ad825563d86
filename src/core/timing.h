#pragma once
// Timing of the real driver's work on one request, and its trace suffix.

#include <stddef.h>
#include <stdint.h>

class TraceContext;

// The start reading of one request: a counter value (0 when none was taken)
// or, without a counter frequency, a tick count in milliseconds.
struct TimingStart {
  int64_t counter;
  uint32_t ticks;
};

// Takes the start reading for `context`.
TimingStart StartTiming(const TraceContext& context);

// Takes the end reading and formats the timing suffix into `buffer` (room
// `size`). Returns its length: 0 when there is nothing to write, as when a
// counter reading failed.
int FormatTimingSuffix(const TraceContext& context, const TimingStart& start, char* buffer,
                       size_t size);
