#include "app/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qxtrace {

bool WriteStandardOutput(const std::string& bytes, std::string& complaint) {
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  const bool flushed = std::fflush(stdout) == 0;
  if (written && flushed && !std::ferror(stdout)) return true;
  const int failure = errno;
  if (failure == EPIPE) {
    complaint.clear();
  } else {
    complaint = "qxtrace: standard output: " +
                std::string(failure != 0 ? std::strerror(failure) : "the report could not be written") + "\n";
  }
  return false;
}

}  // namespace qxtrace
