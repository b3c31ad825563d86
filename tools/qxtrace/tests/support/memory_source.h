// Bytes in memory as a byte source, handed out in pieces of a chosen size
// so that lines cross the reader's reads.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "input/byte_source.h"

namespace qxtrace {

class MemorySource : public ByteSource {
 public:
  MemorySource(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  long Read(char* into, std::size_t room) override {
    const std::size_t count = std::min({room, piece_, bytes_.size() - at_});
    std::memcpy(into, bytes_.data() + at_, count);
    at_ += count;
    return static_cast<long>(count);
  }
  std::string Error() const override { return std::string(); }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

}  // namespace qxtrace
