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
  QxFileStatus status;
  if (QX_FSTAT(descriptor_, &status) == 0 && (status.st_mode & S_IFMT) == S_IFREG) {
    regular_ = true;
    size_ = static_cast<std::uint64_t>(status.st_size);
    left_ = size_;
  }
  return true;
}

bool PlainFileSource::FixedSize(std::uint64_t& size) const {
  size = size_;
  return regular_;
}

long PlainFileSource::Read(char* into, std::size_t room) {
  // One call reads at most 1 GiB, which every system's read accepts.
  unsigned int chunk = room > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(room);
  if (regular_) {
    if (left_ == 0) return 0;
    if (chunk > left_) chunk = static_cast<unsigned int>(left_);
  }
  for (;;) {
    const long got = static_cast<long>(QX_READ(descriptor_, into, chunk));
    if (got == 0 && regular_) {
      // Its end came before the size it had: what was read is a part of it.
      error_ = TruncatedWhileRead(size_ - left_);
      left_ = 0;
      return -1;
    }
    if (got >= 0) {
      if (regular_) left_ -= static_cast<std::uint64_t>(got);
      return got;
    }
    if (errno == EINTR) continue;
    error_ = std::strerror(errno);
    return -1;
  }
}

std::string PlainFileSource::Error() const { return error_; }

}  // namespace qxtrace
