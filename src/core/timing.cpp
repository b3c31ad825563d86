#include "core/timing.h"

#include <windows.h>

#include "core/trace_context.h"
#include "text/format_text.h"

TimingStart StartTiming(const TraceContext& context) {
  TimingStart start = {0, 0};
  if (context.counterFrequency != 0) {
    LARGE_INTEGER reading;
    if (QueryPerformanceCounter(&reading)) start.counter = reading.QuadPart;
  } else {
    start.ticks = GetTickCount();
  }
  return start;
}

int FormatTimingSuffix(const TraceContext& context, const TimingStart& start, char* buffer,
                       size_t size) {
  if (context.counterFrequency == 0) {
    uint32_t end = GetTickCount();
    // The smaller count is taken from the larger, so a wrap never prints a
    // huge number.
    unsigned long elapsed = end >= start.ticks ? end - start.ticks : start.ticks - end;
    return FormatText(buffer, size, " (%lu MilliSeconds)", elapsed);
  }
  LARGE_INTEGER reading;
  if (!QueryPerformanceCounter(&reading) || start.counter == 0) return 0;
  int64_t counts = reading.QuadPart - start.counter;
  // Multiplied first, then divided; the product wraps as 64-bit arithmetic
  // does rather than being undefined.
  int64_t product = static_cast<int64_t>(static_cast<uint64_t>(counts) * 1000000u);
  int64_t microseconds = product / context.counterFrequency;
  if (microseconds < 1000) {
    return FormatText(buffer, size, " (0.%03I64u MilliSeconds)",
                      static_cast<uint64_t>(microseconds));
  }
  return FormatText(buffer, size, " (%lu.%03I64u MilliSeconds)",
                    static_cast<unsigned long>(static_cast<uint32_t>(microseconds / 1000)),
                    static_cast<uint64_t>(microseconds % 1000));
}
