// Splits an input into lines, in place in one large buffer: a line is a view
// of the buffer, valid until the next call. The line ends and the lines
// that hold high bytes come from one structural pass over each slice of
// the bytes read (input/structural_index.h); nothing is allocated after
// the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/byte_source.h"
#include "input/code_page.h"
#include "input/default_init_allocator.h"
#include "input/structural_index.h"

namespace qxtrace {

struct Line {
  std::string_view text;     // without its line end (LF, or CR LF)
  std::uint64_t number = 0;  // 1-based within its input
  std::uint64_t offset = 0;  // of its first byte, counted from StartAt's offset
  bool crlf = false;         // ended with CR LF; false for LF alone or the input's end
  bool cut = false;          // longer than the reader keeps: its middle was dropped
  std::uint64_t length = 0;  // of a cut line: its bytes in the input, its line end not counted
  bool highBytes = false;    // holds a byte of 0x80 or above (only those need the code page)
  bool unended = false;      // the input ended inside it: no LF followed
};

class LineReader {
 public:
  // A line longer than the buffer keeps its first half-buffer and its
  // last kKeptTail bytes (where the timing suffix stands); the rest is
  // dropped, so memory stays bounded whatever the input holds.
  static constexpr std::size_t kDefaultBuffer = std::size_t(4) << 20;
  static constexpr std::size_t kKeptTail = 4096;
  static constexpr std::size_t kReadSize = std::size_t(256) << 10;

  // `bufferSize` is at most kDefaultBuffer.
  explicit LineReader(ByteSource& source, std::size_t bufferSize = kDefaultBuffer);

  // Returns the next line, or false at the end of the input or after a read
  // error (see Failed()).
  bool Next(Line& line) {
    // Most calls take the next line end of the slice indexed last.
    if (nextEnd_ == endCount_) return NextAfterSlice(line);
    const std::uint32_t entry = ends_[nextEnd_++];
    const std::size_t lineEnd = entry & StructuralIndex::kLargestOffset;
    const char* start = buffer_.data() + begin_;
    Emit(line, start, lineEnd - begin_, false, true, OffsetOf(start),
         (entry & StructuralIndex::kHighBytes) != 0);
    begin_ = lineEnd + 1;
    return true;
  }
  // Returns true when the input ended with a read error.
  bool Failed() const { return failed_; }
  // Returns the read error's text.
  std::string Error() const { return source_.Error(); }
  // Counts offsets from `offset` on: the place of the source's first byte in
  // a longer input (files read one after the other, a piece of a file).
  void StartAt(std::uint64_t offset) { read_ = offset; }
  // Returns the offset after the last byte read from the source.
  std::uint64_t EndOffset() const { return read_; }
  // Numbers the lines from `first` on: the number of the source's first
  // line in its input (a piece of a file).
  void NumberFrom(std::uint64_t first) { number_ = first - 1; }

 private:
  // The bytes are indexed a slice at a time, so that the index stays small
  // and the bytes are still in the processor's cache when the lines are read.
  static constexpr std::size_t kIndexSlice = std::size_t(16) << 10;

  bool Fill();
  bool NextAfterSlice(Line& line);
  bool NextOverlong(Line& line);
  void Emit(Line& line, const char* start, std::size_t length, bool cut, bool ended,
            std::uint64_t offset, bool highBytes) {
    line.offset = offset;
    line.unended = !ended;
    line.crlf = length > 0 && start[length - 1] == '\r';
    if (line.crlf) {
      --length;
      // A write cut between the CR and the LF that open the next line
      // leaves a lone CR before the next CR LF: it ends the line too.
      if (length > 0 && start[length - 1] == '\r') --length;
    }
    line.text = std::string_view(start, length);
    line.number = ++number_;
    line.cut = cut;
    // A cut line holds only some of its bytes: those decide.
    line.highBytes = cut ? HasHighByte(line.text) : highBytes;
  }
  // The offset of a byte in the buffer, where the buffer holds the bytes
  // read last without a gap.
  std::uint64_t OffsetOf(const char* at) const {
    return read_ - static_cast<std::uint64_t>(buffer_.data() + end_ - at);
  }
  // Nothing of the buffer's bytes from begin_ on is indexed yet.
  void IndexFromBegin() {
    indexed_ = begin_;
    nextEnd_ = 0;
    endCount_ = 0;
    index_.Reset();
  }

  ByteSource& source_;
  std::vector<char, DefaultInitAllocator<char>> buffer_;
  std::size_t begin_ = 0;    // first unread byte
  std::size_t indexed_ = 0;  // the bytes before it are indexed
  std::size_t end_ = 0;      // end of the bytes read
  // The line ends of the slice indexed last (buffer offsets), and the next
  // one to read.
  StructuralIndex index_;
  std::vector<std::uint32_t, DefaultInitAllocator<std::uint32_t>> ends_;
  std::size_t nextEnd_ = 0;
  std::size_t endCount_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
  std::uint64_t number_ = 0;
  std::uint64_t read_ = 0;  // the offset after the bytes read so far
};

}  // namespace qxtrace
