#include "app/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qxtrace {

bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& out, std::string& error) {
  if (path == "-") {
    out += bytes;
    return true;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (!written) error = std::strerror(errno);
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    return false;
  }
  return written;
}

}  // namespace qxtrace
