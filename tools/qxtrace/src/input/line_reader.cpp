#include "input/line_reader.h"

#include <cstring>

#include "input/code_page.h"

namespace qxtrace {

bool LineReader::LineHasHighByte(std::size_t start, std::size_t end) {
  if (nextHigh_ == kNone && highScanned_ < end) {
    const std::size_t from = highScanned_ > start ? highScanned_ : start;
    const std::size_t found = FindHighByte(std::string_view(buffer_.data() + from, end_ - from));
    nextHigh_ = found == end_ - from ? kNone : from + found;
    highScanned_ = end_;
  }
  if (nextHigh_ == kNone || nextHigh_ >= end) return false;
  // Look again from the line's end on.
  nextHigh_ = kNone;
  highScanned_ = end;
  return true;
}

LineReader::LineReader(ByteSource& source, std::size_t bufferSize)
    : source_(source), buffer_(bufferSize < 4 * kKeptTail ? 4 * kKeptTail : bufferSize) {}

void LineReader::Emit(Line& line, const char* start, std::size_t length, bool cut, bool ended,
                      std::uint64_t offset) {
  line.offset = offset;
  line.unended = !ended;
  line.crlf = length > 0 && start[length - 1] == '\r';
  if (line.crlf) --length;
  line.text = std::string_view(start, length);
  line.number = ++number_;
  line.cut = cut;
  if (cut) {
    line.highBytes = HasHighByte(line.text);
    nextHigh_ = kNone;
    highScanned_ = begin_;
  } else {
    const std::size_t offset = static_cast<std::size_t>(start - buffer_.data());
    // Known to hold none when the scan passed its end and found nothing.
    line.highBytes = (nextHigh_ != kNone || highScanned_ < offset + length) &&
                     LineHasHighByte(offset, offset + length);
  }
}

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

bool LineReader::Next(Line& line) {
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const std::size_t pending = end_ - begin_;
    if (scanned_ < pending) {
      const void* found = std::memchr(start + scanned_, '\n', pending - scanned_);
      if (found != nullptr) {
        const std::size_t length = static_cast<const char*>(found) - start;
        begin_ += length + 1;
        scanned_ = 0;
        Emit(line, start, length, false, true, OffsetOf(start));
        return true;
      }
      scanned_ = pending;
    }
    if (atEnd_) {
      if (pending == 0) return false;
      begin_ = end_;
      scanned_ = 0;
      Emit(line, start, pending, false, false, OffsetOf(start));
      return true;
    }
    if (begin_ > 0) {
      std::memmove(buffer_.data(), start, pending);
      highScanned_ = highScanned_ > begin_ ? highScanned_ - begin_ : 0;
      if (nextHigh_ != kNone) nextHigh_ -= begin_;
      begin_ = 0;
      end_ = pending;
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
      scanned_ = 0;
      Emit(line, base, end_, true, false, lineOffset);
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
    begin_ = lineEnd + 1;
    scanned_ = 0;
    Emit(line, base, head + tail, true, true, lineOffset);
    return true;
  }
}

}  // namespace qxtrace
