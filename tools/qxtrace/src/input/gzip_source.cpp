#include "input/gzip_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <zlib.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace qxtrace {

GzipSource::~GzipSource() {
  if (file_ != nullptr) gzclose(static_cast<gzFile>(file_));
}

bool GzipSource::Open(const std::string& path, std::string& error) {
  gzFile file = nullptr;
  if (path.empty()) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    file = gzdopen(fileno(stdin), "rb");
  } else {
    file = gzopen(path.c_str(), "rb");
  }
  if (file == nullptr) {
    error = errno != 0 ? std::strerror(errno) : "cannot be opened";
    return false;
  }
  // A large inner buffer: fewer system reads and fewer inflate calls.
  gzbuffer(file, 1u << 20);
  file_ = file;
  return true;
}

long GzipSource::Read(char* into, std::size_t room) {
  const unsigned int chunk = room > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(room);
  const int got = gzread(static_cast<gzFile>(file_), into, chunk);
  if (got >= 0) return got;
  int code = 0;
  const char* message = gzerror(static_cast<gzFile>(file_), &code);
  error_ = code == Z_ERRNO ? std::strerror(errno) : (message != nullptr ? message : "read error");
  return -1;
}

std::string GzipSource::Error() const { return error_; }

}  // namespace qxtrace
