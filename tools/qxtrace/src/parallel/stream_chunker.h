// Cuts a stream into chunks of whole lines on the thread that reads it, at
// the cost of finding the last line end of each read: the lines themselves
// are split and numbered by the threads that parse them. A
// line too long to keep whole gets a chunk of its own, cut as the line
// reader cuts it, so that every line reads as one reader reading the whole
// stream reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/byte_source.h"
#include "parallel/piece_lines.h"

namespace qxtrace {

class StreamChunker {
 public:
  // `base` is the offset of the stream's first byte; chunks hold about
  // `chunkBytes` bytes.
  StreamChunker(ByteSource& source, std::uint64_t base, std::size_t chunkBytes);
  // Fills `chunk` with the next chunk. Returns false at the end.
  bool Next(LineChunk& chunk);
  // Returns true when the stream ended with a read error.
  bool Failed() const { return failed_; }
  std::string Error() const { return source_.Error(); }
  // Returns the offset after the last byte read.
  std::uint64_t End() const { return offset_ + carry_.size(); }

 private:
  long Read(char* into, std::size_t room);
  void NextCut(LineChunk& chunk);

  ByteSource& source_;
  std::size_t chunkBytes_;
  std::uint64_t offset_;     // of the next chunk's first byte
  std::vector<char> carry_;  // the start of its first line, read already
  bool done_ = false;
  bool failed_ = false;
};

}  // namespace qxtrace
