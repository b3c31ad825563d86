#include "core/timing.h"

#include <string.h>
#include <windows.h>

#include "text/format_text.h"
#include "text/number_text.h"

TimingStart StartTiming(int64_t counterFrequency) {
  TimingStart start = {0, 0};
  if (counterFrequency != 0) {
    LARGE_INTEGER reading;
    if (QueryPerformanceCounter(&reading)) start.counter = reading.QuadPart;
  } else {
    start.ticks = GetTickCount();
  }
  return start;
}

int FormatTimingSuffix(int64_t counterFrequency, const TimingStart& start, char* buffer,
                       size_t size) {
  if (counterFrequency == 0) {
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
  int64_t frequency = counterFrequency;
  // A 64-bit division is a library call on this processor; a short time
  // under a 32-bit frequency gives the same quotient in 32 bits.
  int64_t microseconds =
      product >= 0 && product <= 0xFFFFFFFF && frequency > 0 && frequency <= 0xFFFFFFFF
          ? static_cast<uint32_t>(product) / static_cast<uint32_t>(frequency)
          : product / frequency;
  // " (0.%03I64u MilliSeconds)" below one millisecond (a negative time among
  // them, printed unsigned), " (%lu.%03I64u MilliSeconds)" from there. Made
  // by hand: every timed request has one.
  if (size < kTimingSuffixRoom) return 0;
  size_t length = 0;
  memcpy(buffer, " (", 2);
  length += 2;
  if (microseconds < 1000) {
    buffer[length++] = '0';
    buffer[length++] = '.';
    if (microseconds >= 0) {
      PutThreeDigits(buffer + length, static_cast<uint32_t>(microseconds));
      length += 3;
    } else {
      length += UnsignedText(buffer + length, static_cast<uint64_t>(microseconds), 3);
    }
  } else {
    length += UnsignedText(buffer + length, static_cast<uint32_t>(microseconds / 1000), 1);
    buffer[length++] = '.';
    PutThreeDigits(buffer + length, static_cast<uint32_t>(microseconds % 1000));
    length += 3;
  }
  static const char kClosing[] = " MilliSeconds)";
  memcpy(buffer + length, kClosing, sizeof kClosing);
  return static_cast<int>(length + sizeof kClosing - 1);
}
