/*
 * Calls WriteFile repeatedly, each time from where the last call stopped.
 */
#include "output/whole_write.h"

int WriteWhole(HANDLE file, const char* bytes, size_t length) {
  size_t done = 0;
  BOOL accepted = TRUE;
  do {
    DWORD asked = static_cast<DWORD>(length - done);
    DWORD written = 0;
    accepted = WriteFile(file, bytes + done, asked, &written, nullptr);
    if (written > asked) written = asked;  // more than was asked cannot have gone
    done += written;
    // A call that succeeds with zero bytes would otherwise repeat forever; an empty run leaves
    // here too and counts as success.
    if (!accepted || written == 0) break;
  } while (done < length);
  return done == length && accepted ? 1 : 0;
}
