// Bytes [begin, end) of a plain file as a byte source, read through a
// descriptor of its own, so that several threads read one file at once.
#pragma once

#include <cstdint>

#include "input/byte_source.h"

namespace qxtrace {

class FileRangeSource : public ByteSource {
 public:
  ~FileRangeSource() override;
  // Returns false and fills `error` when the file cannot be opened or
  // positioned at `begin`.
  bool Open(const std::string& path, std::uint64_t begin, std::uint64_t end, std::string& error);
  // Reads as ByteSource::Read; a file that ends before `end` (truncated
  // since its size was taken) fails the read, and Truncated() says so.
  long Read(char* into, std::size_t room) override;
  std::string Error() const override;
  bool Truncated() const { return truncated_; }

 private:
  int descriptor_ = -1;
  std::uint64_t at_ = 0;    // the offset of the next byte
  std::uint64_t left_ = 0;  // bytes of the range not yet read
  bool truncated_ = false;
  std::string error_;
};

}  // namespace qxtrace
