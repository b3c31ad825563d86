/*
 * Reads one fixed byte range of a file through its own descriptor: Open seeks to the start and
 * sets the count of bytes left, and Read hands them out until that count reaches 0, the normal
 * end.
 */
#include "input/file_range_source.h"

#include <cerrno>
#include <cstring>

#include "input/file_calls.h"

namespace qxtrace {

FileRangeSource::~FileRangeSource() {
  if (descriptor_ >= 0) QX_CLOSE(descriptor_);
}

bool FileRangeSource::Open(const std::string& path, std::uint64_t begin, std::uint64_t end,
                           std::string& error) {
  descriptor_ = QX_OPEN(path.c_str(), O_RDONLY | QX_BINARY);
  if (descriptor_ < 0 || QX_SEEK(descriptor_, static_cast<long long>(begin), SEEK_SET) < 0) {
    error = std::strerror(errno);
    return false;
  }
  at_ = begin;
  left_ = end > begin ? end - begin : 0;
  return true;
}

long FileRangeSource::Read(char* into, std::size_t room) {
  if (left_ == 0) return 0;
  // The cap of 1 GiB keeps the count within unsigned int and the result within a 32-bit long; with
  // 150 bytes left and room for 4096, the read asks for 150.
  std::size_t chunk = room > (std::size_t(1) << 30) ? (std::size_t(1) << 30) : room;
  if (chunk > left_) chunk = static_cast<std::size_t>(left_);
  for (;;) {
    const long got =
        static_cast<long>(QX_READ(descriptor_, into, static_cast<unsigned int>(chunk)));
    if (got == 0) {
      // The file is shorter than it was when its size was taken.
      truncated_ = true;
      error_ = TruncatedWhileRead(at_);
      left_ = 0;
      return -1;
    }
    if (got > 0) {
      left_ -= static_cast<std::uint64_t>(got);
      at_ += static_cast<std::uint64_t>(got);
      return got;
    }
    if (errno == EINTR) continue;
    error_ = std::strerror(errno);
    return -1;
  }
}

std::string FileRangeSource::Error() const { return error_; }

}  // namespace qxtrace
