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
  long Read(char* into, std::size_t room) override;
  std::string Error() const override;

 private:
  int descriptor_ = -1;
  std::uint64_t left_ = 0;  // bytes of the range not yet read
  std::string error_;
};

}  // namespace qxtrace
