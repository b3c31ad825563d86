/*
 * Measures what the small steps behind a trace line cost: a lock, clock readings, and numbers,
 * prefixes and dates formatted through the system's formatter or by hand. MeasurePieceCosts runs
 * each step as a lambda through NanosecondsPerCall and returns one figure per key for a single
 * round. The decimal formatters made by hand build on Digits, and the steps write into one shared
 * buffer that the next one overwrites. The last figures depend on exports of the host library and
 * are left out when these are not found.
 */
#include "piece_costs.h"

#include <windows.h>
#include <shlwapi.h>

#include <stdarg.h>
#include <string.h>

#include "host_control.h"
#include "statistics.h"

namespace {

volatile unsigned sink = 0;  // keeps the loops from being optimised away

// Packs the variable arguments into the va_list that wvnsprintfA takes; the cost of this wrapper
// is part of every figure measured through it.
int Format(char* buffer, int size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = wvnsprintfA(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

// "(%x): " by hand: what a prefix made once per connection would replace.
int HexPrefix(char* buffer, unsigned value) {
  // Eight digits hold any 32-bit value. They come out lowest first and are copied back in reverse:
  // 0x62f3a8 yields 8, a, 3, f, 2, 6 and then "(62f3a8): ", length 10. The do loop runs once even
  // for 0, which gives "(0): ".
  char digits[8];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0);
  int at = 0;
  buffer[at++] = '(';
  while (count > 0) buffer[at++] = digits[--count];
  buffer[at++] = ')';
  buffer[at++] = ':';
  buffer[at++] = ' ';
  buffer[at] = 0;
  return at;
}

// Unsigned decimal digits by hand, at least `width` of them with leading
// zeros; returns the end.
char* Digits(char* at, unsigned long value, int width) {
  // An unsigned long has 32 bits on Windows, so at most ten digits; width must not exceed the 12
  // places here. The width pads but never cuts: at width 2, 5 gives 05 and 123 stays 123. No
  // terminating zero is written, which is left to the caller.
  char reversed[12];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < width) reversed[count++] = '0';
  while (count > 0) *at++ = reversed[--count];
  return at;
}

char* SignedDigits(char* at, long value) {
  if (value < 0) {
    *at++ = '-';
    // Subtracting from an unsigned zero gives the magnitude even of the lowest long, -2147483648,
    // whose plain negation would overflow.
    return Digits(at, 0ul - static_cast<unsigned long>(value), 1);
  }
  return Digits(at, static_cast<unsigned long>(value), 1);
}

// Each part is written where the one before it ended: 3, 12, 2024, 15, 4, 5 and 42 microseconds
// give "03-12-2024 15:04:05:000042", and the returned length of 26 leaves out the terminating
// zero.
int HandDateTime(char* buffer, int month, int day, int year, int hour, int minute, int second,
                 unsigned long micro) {
  char* at = Digits(buffer, month, 2);
  *at++ = '-';
  at = Digits(at, day, 2);
  *at++ = '-';
  at = Digits(at, year, 4);
  *at++ = ' ';
  at = Digits(at, hour, 2);
  *at++ = ':';
  at = Digits(at, minute, 2);
  *at++ = ':';
  at = Digits(at, second, 2);
  *at++ = ':';
  at = Digits(at, micro, 6);
  *at = 0;
  return static_cast<int>(at - buffer);
}

// Splits the time into whole milliseconds and three decimals: 1234567 microseconds give "
// (1234.567 MilliSeconds)", length 24.
int HandTimingSuffix(char* buffer, unsigned long long microseconds) {
  static const char kOpen[] = " (";
  static const char kClose[] = " MilliSeconds)";
  // Two bytes only, without the terminating zero, as the digits follow directly; the closing text
  // is copied with its zero, which then ends the whole suffix.
  memcpy(buffer, kOpen, 2);
  char* at = Digits(buffer + 2, static_cast<unsigned long>(microseconds / 1000), 1);
  *at++ = '.';
  at = Digits(at, static_cast<unsigned long>(microseconds % 1000), 3);
  memcpy(at, kClose, sizeof kClose);
  return static_cast<int>(at - buffer) + static_cast<int>(sizeof kClose) - 1;
}

template <typename Step>
double NanosecondsPerCall(Step step, int calls) {
  // Asking for 200000 makes 40000 steps here. The argument must be at least 5, or the loop is
  // empty and the division below is by zero.
  calls = calls / 5;  // one short loop per round; the rounds give the median
  double begin = NowMicroseconds();
  for (int i = 0; i < calls; ++i) step(i);
  return (NowMicroseconds() - begin) * 1000.0 / calls;
}

}  // namespace

std::vector<PieceCost> MeasurePieceCosts() {
  std::vector<PieceCost> costs;
  SRWLOCK lock = SRWLOCK_INIT;
  // The steps add i, at most 19999, which keeps the value at six hex digits (up to 6341c7): the
  // digits change from pass to pass, the length of the prefix does not.
  const unsigned address = 0x0062f3a8;
  char buffer[128];
  static const char cachedPrefix[] = "\r\n(62f3a8): ";

  costs.push_back({"srw", "SRW lock acquire + release, uncontended",
                   NanosecondsPerCall(
                       [&](int) {
                         AcquireSRWLockExclusive(&lock);
                         ReleaseSRWLockExclusive(&lock);
                       },
                       200000)});
  costs.push_back({"qpc", "QueryPerformanceCounter",
                   NanosecondsPerCall(
                       [&](int) {
                         LARGE_INTEGER now;
                         QueryPerformanceCounter(&now);
                         sink += now.LowPart;
                       },
                       100000)});
  costs.push_back(
      {"ticks", "GetTickCount", NanosecondsPerCall([&](int) { sink += GetTickCount(); }, 100000)});
  costs.push_back({"prefix.wsprintf", "wvnsprintfA \"(%x): \" (the line prefix, per line)",
                   NanosecondsPerCall(
                       [&](int i) { sink += Format(buffer, 16, "(%x): ", address + i); }, 100000)});
  costs.push_back(
      {"prefix.hand", "hand-made hex \"(%x): \"",
       NanosecondsPerCall([&](int i) { sink += HexPrefix(buffer, address + i); }, 100000)});
  costs.push_back({"prefix.cached", "copy of a prefix made once per connection",
                   NanosecondsPerCall(
                       [&](int i) {
                         // Copies 13 bytes: the line break, the prefix and the terminating zero.
                         // The index i & 7 then reads one of the first eight, all inside the
                         // copied text.
                         memcpy(buffer, cachedPrefix, sizeof cachedPrefix);
                         sink += buffer[i & 7];
                       },
                       100000)});
  costs.push_back({"suffix.wsprintf", "wvnsprintfA \" (0.%03I64u MilliSeconds)\" (timing suffix)",
                   NanosecondsPerCall(
                       [&](int i) {
                         sink += Format(buffer, 80, " (0.%03I64u MilliSeconds)",
                                        static_cast<unsigned long long>(i % 1000));
                       },
                       100000)});
  costs.push_back({"suffix.hand", "hand-made timing suffix",
                   NanosecondsPerCall(
                       [&](int i) {
                         // The values stay below 1000, so the whole part is 0 and the text equals
                         // that of the formatted entry before it: 42 gives " (0.042
                         // MilliSeconds)".
                         sink +=
                             HandTimingSuffix(buffer, static_cast<unsigned long long>(i % 1000));
                       },
                       100000)});
  costs.push_back(
      {"number.wsprintf", "wvnsprintfA \"%ld\" (one number)",
       NanosecondsPerCall(
           [&](int i) { sink += Format(buffer, 40, "%ld", static_cast<long>(1000 + i)); },
           100000)});
  costs.push_back({"number.hand", "hand-made \"%ld\"",
                   NanosecondsPerCall(
                       [&](int i) {
                         *SignedDigits(buffer, static_cast<long>(1000 + i)) = 0;
                         sink += buffer[1];
                       },
                       100000)});
  costs.push_back({"datetime.wsprintf",
                   "wvnsprintfA date-time \"%02d-%02d-%04d %02d:%02d:%02d:%6.6lu\"",
                   NanosecondsPerCall(
                       [&](int i) {
                         sink += Format(buffer, 40, "%02d-%02d-%04d %02d:%02d:%02d:%6.6lu", 3, 12,
                                        2024, 15, 4, 5, static_cast<unsigned long>(i));
                       },
                       100000)});
  costs.push_back({"datetime.hand", "hand-made date-time",
                   NanosecondsPerCall(
                       [&](int i) {
                         // Takes the same date and the same running microseconds as the two other
                         // date-time entries, so that the three figures can be compared.
                         sink += HandDateTime(buffer, 3, 12, 2024, 15, 4, 5,
                                              static_cast<unsigned long>(i));
                       },
                       100000)});
  costs.push_back({"datetime.snprintf", "msvcrt _snprintf date-time",
                   NanosecondsPerCall(
                       [&](int i) {
                         sink += _snprintf(buffer, 40, "%02d-%02d-%04d %02d:%02d:%02d:%6.6lu", 3,
                                           12, 2024, 15, 4, 5, static_cast<unsigned long>(i));
                       },
                       100000)});
  costs.push_back({"numbers5.wsprintf",
                   "wvnsprintfA column numbers \",qxt=%u,dbt=%u,ct=%u,prec=%u,scale=%u\"",
                   NanosecondsPerCall(
                       [&](int i) {
                         sink += Format(buffer, 80, ",qxt=%u,dbt=%u,ct=%u,prec=%u,scale=%u", 5u, 4u,
                                        0u, 10u, static_cast<unsigned>(i & 7));
                       },
                       100000)});
  costs.push_back(
      {"numbers5.hand", "hand-made column numbers",
       NanosecondsPerCall(
           [&](int i) {
             // For i = 3 the text is ",qxt=5,dbt=4,ct=0,prec=10,scale=3". The key lengths are
             // taken inside the step, so strlen is part of the figure.
             char* at = buffer;
             static const char* const keys[] = {",qxt=", ",dbt=", ",ct=", ",prec=", ",scale="};
             const unsigned long values[] = {5, 4, 0, 10, static_cast<unsigned long>(i & 7)};
             for (int k = 0; k < 5; ++k) {
               size_t length = strlen(keys[k]);
               memcpy(at, keys[k], length);
               at = Digits(at + length, values[k], 1);
             }
             *at = 0;
             sink += buffer[3];
           },
           100000)});

  // The host's own services the trace calls per request: the decimal text
  // of a fetched DECIMAL value, and the block of a count line.
  HMODULE host = GetModuleHandleA("QXVM90.dll");
  // The calling conventions differ, WINAPI for the decimal service and __cdecl for the allocator
  // pair; in 32-bit code a mismatch would unbalance the stack.
  typedef void(WINAPI * DecimalToText)(char*, const void*);
  typedef void*(__cdecl * Allocate)(uint32_t);
  typedef void(__cdecl * Free)(void*);
  // The exports are looked up by ordinal, which MAKEINTRESOURCEA packs into the name argument; one
  // that is not found comes back null and its figure is skipped below.
  DecimalToText decimalToText = reinterpret_cast<DecimalToText>(
      reinterpret_cast<void*>(GetProcAddress(host, MAKEINTRESOURCEA(kHostDecimalToText))));
  Allocate allocate = reinterpret_cast<Allocate>(
      reinterpret_cast<void*>(GetProcAddress(host, MAKEINTRESOURCEA(kHostAllocate))));
  Free release = reinterpret_cast<Free>(
      reinterpret_cast<void*>(GetProcAddress(host, MAKEINTRESOURCEA(kHostFree))));
  if (decimalToText != 0) {
    unsigned char decimal[16];
    // The decimal is made once, before the clock starts, so that only its conversion to text is
    // timed.
    QxvmStubMakeDecimal(decimal, "1234.56");
    costs.push_back({"decimal.host", "host decimal-to-text service (stand-in host)",
                     NanosecondsPerCall(
                         [&](int) {
                           decimalToText(buffer, decimal);
                           sink += buffer[0];
                         },
                         100000)});
  }
  // Both functions are needed, since each step gives its block straight back through the host's
  // own free.
  if (allocate != 0 && release != 0) {
    costs.push_back({"countblock.host",
                     "host allocate + free of a count-line block (stand-in host)",
                     NanosecondsPerCall([&](int) { release(allocate(55)); }, 100000)});
  }
  return costs;
}
