#include "input/byte_source.h"

#include <filesystem>

#include "input/file_names.h"
#include "input/gzip_source.h"
#include "input/plain_file_source.h"

namespace qxtrace {

namespace {

bool EndsWith(const std::string& text, const char* tail) {
  const std::string end(tail);
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string TruncatedWhileRead(std::uint64_t offset) {
  return "it was truncated while it was read: it ended after " + std::to_string(offset) +
         " bytes, fewer than it had when it was opened";
}

std::unique_ptr<ByteSource> OpenByteSource(const std::string& path, std::string& error) {
  // Some systems open a folder and fail at the first read, others refuse
  // it as a file they may not read: neither says what it is.
  std::error_code failure;
  if (path != "-" && std::filesystem::is_directory(SystemPath(path), failure)) {
    error = "is a folder, not a file";
    return nullptr;
  }
  if (path == "-" || EndsWith(path, ".gz")) {
    auto source = std::make_unique<GzipSource>();
    if (!source->Open(path == "-" ? std::string() : path, error)) return nullptr;
    return source;
  }
  auto source = std::make_unique<PlainFileSource>();
  if (!source->Open(path, error)) return nullptr;
  return source;
}

}  // namespace qxtrace
