// A .gz file or standard input as a byte source, through zlib.
#pragma once

#include "input/byte_source.h"

namespace qxtrace {

class GzipSource : public ByteSource {
 public:
  ~GzipSource() override;
  // Opens the named file; the empty name is standard input. Returns false
  // and fills `error` when it cannot be opened.
  bool Open(const std::string& path, std::string& error);
  long Read(char* into, std::size_t room) override;
  std::string Error() const override;

 private:
  void* file_ = nullptr;  // gzFile, kept out of this header
  std::string error_;
};

}  // namespace qxtrace
