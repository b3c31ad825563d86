// A plain file as a byte source.
#pragma once

#include "input/byte_source.h"

namespace qxtrace {

class PlainFileSource : public ByteSource {
 public:
  ~PlainFileSource() override;
  // Returns false and fills `error` when the file cannot be opened.
  bool Open(const std::string& path, std::string& error);
  long Read(char* into, std::size_t room) override;
  std::string Error() const override;
  bool FixedSize(std::uint64_t& size) const override;

 private:
  int descriptor_ = -1;
  // A regular file, read up to its size at the opening: one that ends
  // before that was truncated since.
  bool regular_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t left_ = 0;
  std::string error_;
};

}  // namespace qxtrace
