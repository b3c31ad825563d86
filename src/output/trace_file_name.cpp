#include <string.h>
#include <windows.h>

#include "output/trace_file_writer.h"
#include "text/text_ops.h"

int BuildDefaultTraceFileName(char* buffer, size_t size) {
  buffer[0] = 0;
  UINT length = GetWindowsDirectoryA(buffer, static_cast<UINT>(size - 1));
  if (length == 0 || length >= size - 1) {
    buffer[0] = 0;  // no directory, or one too long for the buffer
    return 0;
  }
  buffer[length] = 0;
  // The last character, found from the start, so that the trail byte of a
  // double-byte character is never taken for a backslash.
  const char* last = CharPrevA(buffer, buffer + length);
  bool complete = true;
  if (!(last == buffer + length - 1 && *last == '\\')) {
    complete = AppendText(buffer, size, "\\") != 0;
  }
  if (complete) complete = AppendText(buffer, size, "qxtrace.log") != 0;
  if (!complete) buffer[0] = 0;
  return complete ? 1 : 0;
}
