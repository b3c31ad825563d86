#include "input/line_reader.h"

#include <cstring>

namespace qxtrace {

LineReader::LineReader(ByteSource& source, std::size_t bufferSize)
    : source_(source),
      buffer_(bufferSize < 4 * kKeptTail ? 4 * kKeptTail : bufferSize),
      ends_(kIndexSlice) {}

bool LineReader::Fill() {
  if (atEnd_) return false;
  // Reads of 256 KiB into the front of the buffer: the bytes are still in
  // the processor's cache when the lines are read.
  std::size_t room = buffer_.size() - end_;
  if (room > kReadSize) room = kReadSize;
  const long got = source_.Read(buffer_.data() + end_, room);
  if (got <= 0) {
    atEnd_ = true;
    failed_ = got < 0;
    return false;
  }
  end_ += static_cast<std::size_t>(got);
  read_ += static_cast<std::uint64_t>(got);
  return true;
}

bool LineReader::NextAfterSlice(Line& line) {
  for (;;) {
    if (nextEnd_ < endCount_) return Next(line);
    if (indexed_ < end_) {
      const std::size_t size = end_ - indexed_ < kIndexSlice ? end_ - indexed_ : kIndexSlice;
      endCount_ = index_.Index(buffer_.data() + indexed_, size,
                               static_cast<std::uint32_t>(indexed_), ends_.data());
      nextEnd_ = 0;
      indexed_ += size;
      continue;
    }
    // Every byte read is indexed, and those from begin_ on hold no line end.
    const char* start = buffer_.data() + begin_;
    const std::size_t pending = end_ - begin_;
    if (atEnd_) {
      if (pending == 0) return false;
      begin_ = end_;
      Emit(line, start, pending, false, false, OffsetOf(start), index_.PendingHighBytes());
      IndexFromBegin();
      return true;
    }
    if (begin_ > 0) {
      std::memmove(buffer_.data(), start, pending);
      begin_ = 0;
      end_ = pending;
      indexed_ = pending;
    }
    if (end_ == buffer_.size()) return NextOverlong(line);
    Fill();
  }
}

// The buffer is full and holds no line end: keep the head in place, and
// roll the last kKeptTail bytes after it until the line ends.
bool LineReader::NextOverlong(Line& line) {
  const std::size_t head = buffer_.size() / 2;
  char* base = buffer_.data();
  const std::uint64_t lineOffset = OffsetOf(base);
  for (;;) {
    // Here [head, end_) holds the latest bytes of the line; keep the last
    // kKeptTail of them.
    if (end_ - head > kKeptTail) {
      std::memmove(base + head, base + end_ - kKeptTail, kKeptTail);
      end_ = head + kKeptTail;
    }
    const std::size_t before = end_;
    if (!Fill()) {
      begin_ = end_;
      IndexFromBegin();
      Emit(line, base, end_, true, false, lineOffset, false);
      line.length = read_ - lineOffset - (end_ - line.text.size());
      return true;
    }
    const void* found = std::memchr(base + before, '\n', end_ - before);
    if (found == nullptr) continue;
    const std::size_t lineEnd = static_cast<const char*>(found) - base;
    std::size_t tail = lineEnd - head;
    if (tail > kKeptTail) {
      std::memmove(base + head, base + lineEnd - kKeptTail, kKeptTail);
      tail = kKeptTail;
    }
    // The line's whole length, from where its line end stands in the input.
    const std::uint64_t length = OffsetOf(base + lineEnd) - lineOffset;
    begin_ = lineEnd + 1;
    IndexFromBegin();
    Emit(line, base, head + tail, true, true, lineOffset, false);
    line.length = length - (head + tail - line.text.size());
    return true;
  }
}

}  // namespace qxtrace
