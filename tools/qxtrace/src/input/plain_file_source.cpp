// Plain files, read with the system's unbuffered reads into the reader's
// own large buffer: nothing is copied twice.
#include "input/plain_file_source.h"

#include <cerrno>
#include <cstring>

#include "input/file_calls.h"

namespace qxtrace {

PlainFileSource::~PlainFileSource() {
  if (descriptor_ >= 0) QX_CLOSE(descriptor_);
}

bool PlainFileSource::Open(const std::string& path, std::string& error) {
  descriptor_ = QX_OPEN(path.c_str(), O_RDONLY | QX_BINARY);
  if (descriptor_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

long PlainFileSource::Read(char* into, std::size_t room) {
  // One call reads at most 1 GiB, which every system's read accepts.
  const unsigned int chunk = room > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(room);
  for (;;) {
    const long got = static_cast<long>(QX_READ(descriptor_, into, chunk));
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    error_ = std::strerror(errno);
    return -1;
  }
}

std::string PlainFileSource::Error() const { return error_; }

}  // namespace qxtrace
