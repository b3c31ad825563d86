/*
 * Writes a whole file at once, and tests beforehand that it can be opened, so that a bad path
 * shows up before a long read. Failures come back as the system's text for errno.
 */
#include "app/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qxtrace {

bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& out,
                     std::string& error) {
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
  // Closing writes out what is still buffered, so a full disk may show only here. An earlier write
  // error is kept.
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    return false;
  }
  return written;
}

bool CheckOutputFile(const std::string& path, std::string& error) {
  if (path == "-") return true;
  std::error_code failure;
  // Asked before the file is opened, since opening creates a missing one; such a file is removed
  // again below.
  const bool existed = std::filesystem::exists(std::filesystem::path(path), failure);
  // Opened to append, which changes nothing of a file that exists.
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  std::fclose(file);
  if (!existed) std::remove(path.c_str());
  return true;
}

}  // namespace qxtrace
