/*
 * Writes one output whole to a named file, or appends it to the caller's standard output text for
 * "-", and tests beforehand that such a file can be opened for writing.
 */
#include "app/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "input/file_names.h"

namespace qxtrace {

bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& out,
                     std::string& error) {
  if (path == "-") {
    out += bytes;
    return true;
  }
  std::FILE* file = OpenNamedStream(path, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (!written) error = std::strerror(errno);
  // Buffered bytes may reach the disk only at the close, so its failure counts too; an earlier
  // write error keeps its own message.
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    return false;
  }
  return written;
}

bool CheckOutputFile(const std::string& path, std::string& error) {
  if (path == "-") return true;
  std::error_code failure;
  // Asked before the open, since append mode creates a missing file.
  const bool existed = std::filesystem::exists(SystemPath(path), failure);
  // Opened to append, which changes nothing of a file that exists.
  std::FILE* file = OpenNamedStream(path, "ab");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  std::fclose(file);
  if (!existed) RemoveNamedFile(path);
  return true;
}

}  // namespace qxtrace
