#include "text/format_text.h"

#include <string.h>
#include <windows.h>
#include <shlwapi.h>

#include "text/text_ops.h"

int FormatTextV(char* buffer, size_t size, const char* format, va_list arguments) {
  if (size == 0) return 0;
  int length = wvnsprintfA(buffer, static_cast<int>(size), format, arguments);
  if (length >= 0 && static_cast<size_t>(length) < size - 1) return length;
  // Cut or exactly full: the system's result does not tell which, so measure.
  buffer[size - 1] = 0;
  size_t fitted = FitLength(buffer, size - 1);
  buffer[fitted] = 0;
  return static_cast<int>(fitted);
}

int FormatText(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = FormatTextV(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
