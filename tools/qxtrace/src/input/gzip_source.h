// A .gz file or standard input as a byte source, inflated through zlib.
// Every end of the compressed data but its proper end is damage, reported
// as a read error after the bytes inflated before it: a stream cut short,
// a damaged block or check, bytes after the last member.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "input/byte_source.h"

namespace qxtrace {

class GzipSource : public ByteSource {
 public:
  GzipSource();
  ~GzipSource() override;
  // Opens the named file, which must hold gzip data; the empty name is
  // standard input, whose bytes pass through unchanged when they are not
  // gzip data. Returns false and fills `error` when it cannot be opened.
  bool Open(const std::string& path, std::string& error);
  long Read(char* into, std::size_t room) override;
  std::string Error() const override;

 private:
  struct Inflater;
  // Reads more input after what is left of it. Returns the bytes read, 0 at
  // the end, -1 after an error (in error_).
  long Fill();
  // After a member's end: starts the next one. Returns false at the end of
  // the input or after damage (failed_).
  bool NextMember();
  long Fail(std::string why);

  int descriptor_ = -1;
  bool ownsDescriptor_ = false;
  bool plain_ = false;     // standard input that is not gzip data
  bool finished_ = false;  // the last member ended, nothing follows
  bool failed_ = false;
  std::unique_ptr<Inflater> inflater_;
  std::vector<unsigned char> input_;
  std::size_t inputBegin_ = 0;  // what is not yet inflated: [inputBegin_, inputEnd_)
  std::size_t inputEnd_ = 0;
  bool inputEnded_ = false;
  std::string error_;
};

}  // namespace qxtrace
