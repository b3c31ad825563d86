#include "app/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qxtrace {

bool WriteStandardOutput(const std::string& bytes, std::string& complaint) {
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  const bool flushed = std::fflush(stdout) == 0;
  if (written && flushed && !std::ferror(stdout)) return true;
  const int failure = errno;
#ifdef _WIN32
  // The C library there names a pipe whose reader has gone EINVAL; the
  // system's own code says what it is.
  const bool closedPipe = failure == EPIPE || _doserrno == ERROR_NO_DATA ||
                          _doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_PIPE_NOT_CONNECTED;
#else
  const bool closedPipe = failure == EPIPE;
#endif
  if (closedPipe) {
    complaint.clear();
  } else {
    complaint =
        "qxtrace: standard output: " +
        std::string(failure != 0 ? std::strerror(failure) : "the report could not be written") +
        "\n";
  }
  return false;
}

}  // namespace qxtrace
