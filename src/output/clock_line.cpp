#include "output/clock_line.h"

#include "text/number_text.h"

size_t ClockLineText(char* out, size_t size, const SYSTEMTIME& local, int32_t offsetMinutes) {
  if (size < kClockLineRoom) return 0;
  size_t length = 0;
  memcpy(out, "\r\n/* ", 5);
  length += 5;
  length += UnsignedText(out + length, local.wYear, 4);
  out[length++] = '-';
  // Each field of two digits with the character that follows it.
  auto twoDigits = [&](uint32_t value, char after) {
    PutTwoDigits(out + length, value % 100u);
    length += 2;
    out[length++] = after;
  };
  twoDigits(local.wMonth, '-');
  twoDigits(local.wDay, ' ');
  twoDigits(local.wHour, ':');
  twoDigits(local.wMinute, ':');
  twoDigits(local.wSecond, '.');
  PutThreeDigits(out + length, local.wMilliseconds % 1000u);
  length += 3;
  out[length++] = ' ';
  // "-" west of Greenwich; a zero offset reads "+00:00".
  out[length++] = offsetMinutes < 0 ? '-' : '+';
  uint32_t minutes = offsetMinutes < 0 ? 0u - static_cast<uint32_t>(offsetMinutes)
                                       : static_cast<uint32_t>(offsetMinutes);
  length += UnsignedText(out + length, minutes / 60, 2);
  out[length++] = ':';
  PutTwoDigits(out + length, minutes % 60);
  length += 2;
  memcpy(out + length, " */", 4);
  return length + 3;
}

size_t ReadClockLine(char* out, size_t size) {
  // One reading of the system time, and the local time made from it, so
  // that the offset is exactly their difference.
  FILETIME utc;
  FILETIME local;
  GetSystemTimeAsFileTime(&utc);
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  SYSTEMTIME fields;
  if (!FileTimeToSystemTime(&local, &fields)) return 0;
  ULARGE_INTEGER utcValue = {{utc.dwLowDateTime, utc.dwHighDateTime}};
  ULARGE_INTEGER localValue = {{local.dwLowDateTime, local.dwHighDateTime}};
  // 100-nanosecond units: 600 000 000 to the minute.
  int64_t difference = static_cast<int64_t>(localValue.QuadPart - utcValue.QuadPart);
  int32_t offsetMinutes = static_cast<int32_t>(difference / 600000000);
  return ClockLineText(out, size, fields, offsetMinutes);
}
