#include "parallel/stream_chunker.h"

#include <algorithm>
#include <cstring>

#include "input/line_reader.h"

namespace qxtrace {

namespace {

constexpr std::size_t kRead = LineReader::kReadSize;
// A line whose first kLong bytes hold no line end is cut by the reader.
constexpr std::size_t kLong = LineReader::kDefaultBuffer;
constexpr std::size_t kHead = kLong / 2;
constexpr std::size_t kTail = LineReader::kKeptTail;

// Returns the offset after the last LF in [from, to) of `bytes`, or 0.
std::size_t AfterLastLineEnd(const char* bytes, std::size_t from, std::size_t to) {
  for (std::size_t at = to; at > from; --at) {
    if (bytes[at - 1] == '\n') return at;
  }
  return 0;
}

}  // namespace

StreamChunker::StreamChunker(ByteSource& source, std::uint64_t base, std::size_t chunkBytes)
    : source_(source), chunkBytes_(chunkBytes < 1 ? 1 : chunkBytes), offset_(base) {}

long StreamChunker::Read(char* into, std::size_t room) {
  if (done_) return 0;
  const long got = source_.Read(into, room);
  if (got <= 0) {
    done_ = true;
    failed_ = got < 0;
    return 0;
  }
  return got;
}

bool StreamChunker::Next(LineChunk& chunk) {
  chunk.cutLine = false;
  chunk.begin = offset_;
  std::size_t size = carry_.size();
  if (chunk.bytes.size() < chunkBytes_ + kRead) chunk.bytes.resize(chunkBytes_ + kRead);
  if (chunk.bytes.size() < size + kRead) chunk.bytes.resize(size + kRead);
  std::copy(carry_.begin(), carry_.end(), chunk.bytes.begin());
  carry_.clear();
  std::size_t lineEnd = AfterLastLineEnd(chunk.bytes.data(), 0, size);
  for (;;) {
    if (lineEnd > 0 && size >= chunkBytes_) break;
    if (lineEnd == 0 && size >= kLong) {
      // The first line is too long to keep whole.
      chunk.size = size;
      NextCut(chunk);
      return true;
    }
    if (chunk.bytes.size() < size + kRead) chunk.bytes.resize(size + kRead);
    // While no line end is seen, no more than kLong bytes of the first line.
    const std::size_t room = lineEnd == 0 ? std::min(kRead, kLong - size) : kRead;
    const long got = Read(chunk.bytes.data() + size, room);
    if (got == 0) {
      lineEnd = size;  // the end of the stream ends the last line
      break;
    }
    const std::size_t before = size;
    size += static_cast<std::size_t>(got);
    const std::size_t found = AfterLastLineEnd(chunk.bytes.data(), before, size);
    if (found > 0) lineEnd = found;
  }
  if (lineEnd == 0) return false;
  carry_.assign(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(lineEnd),
                chunk.bytes.begin() + static_cast<std::ptrdiff_t>(size));
  chunk.size = lineEnd;
  chunk.end = offset_ + lineEnd;
  offset_ = chunk.end;
  return true;
}

// The chunk holds kLong bytes of a line without its end: keep the first
// kHead bytes and, once the line ends, its last kTail bytes before the end.
void StreamChunker::NextCut(LineChunk& chunk) {
  char* bytes = chunk.bytes.data();
  std::uint64_t length = chunk.size;  // of the line so far
  std::memmove(bytes + kHead, bytes + chunk.size - kTail, kTail);
  std::vector<char> read(kRead);
  bool ended = false;
  for (;;) {
    const long got = Read(read.data(), kRead);
    if (got == 0) break;
    const char* found =
        static_cast<const char*>(std::memchr(read.data(), '\n', static_cast<std::size_t>(got)));
    const std::size_t used = found != nullptr ? static_cast<std::size_t>(found - read.data())
                                              : static_cast<std::size_t>(got);
    // The window of the line's last kTail bytes moves on by `used`.
    if (used >= kTail) {
      std::memcpy(bytes + kHead, read.data() + used - kTail, kTail);
    } else {
      std::memmove(bytes + kHead, bytes + kHead + used, kTail - used);
      std::memcpy(bytes + kHead + kTail - used, read.data(), used);
    }
    length += used;
    if (found != nullptr) {
      ended = true;
      carry_.assign(read.data() + used + 1, read.data() + got);
      break;
    }
  }
  chunk.size = kHead + kTail;
  chunk.cutLine = true;
  chunk.cutLineEnded = ended;
  chunk.end = offset_ + length + (ended ? 1 : 0);
  offset_ = chunk.end;
}

}  // namespace qxtrace
