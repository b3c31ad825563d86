// Bytes in memory as a byte source: a chunk of a stream, read again.
#pragma once

#include <cstring>

#include "input/byte_source.h"

namespace qxtrace {

class BytesSource : public ByteSource {
 public:
  BytesSource(const char* bytes, std::size_t size) : bytes_(bytes), left_(size) {}
  long Read(char* into, std::size_t room) override {
    const std::size_t count = room < left_ ? room : left_;
    std::memcpy(into, bytes_, count);
    bytes_ += count;
    left_ -= count;
    return static_cast<long>(count);
  }
  std::string Error() const override { return std::string(); }

 private:
  const char* bytes_;
  std::size_t left_;
};

}  // namespace qxtrace
