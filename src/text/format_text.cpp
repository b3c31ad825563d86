#include "text/format_text.h"

#include <string.h>
#include <windows.h>
#include <shlwapi.h>

#include "text/double_byte_mode.h"
#include "text/text_ops.h"

int FormatTextV(char* buffer, size_t size, const char* format, va_list arguments) {
  if (size == 0) return 0;
  int formatted = wvnsprintfA(buffer, static_cast<int>(size), format, arguments);
  if (formatted >= 0 && static_cast<size_t>(formatted) < size - 1) return formatted;
  // Cut, or exactly full: the system's result does not tell which. A cut
  // may leave the lead byte of a character without its trail byte; drop it.
  buffer[size - 1] = 0;
  size_t length = strlen(buffer);
  if (IsDoubleByteMode()) {
    for (size_t at = 0; at < length; at += CharacterBytes(buffer + at)) {
      if (IsDBCSLeadByte(static_cast<unsigned char>(buffer[at])) && at + 1 == length) {
        buffer[at] = 0;
        length = at;
      }
    }
  }
  return static_cast<int>(length);
}

int FormatText(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = FormatTextV(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
