#include "parallel/piece_lines.h"

#include "input/bytes_source.h"
#include "input/code_page.h"
#include "input/counted_source.h"
#include "input/file_range_source.h"

namespace qxtrace {

bool FileLines::Read(std::uint64_t begin, std::uint64_t end, std::uint64_t firstLine,
                     LineVisitor& visitor, std::uint64_t& readTo, std::string& error) {
  return ReadLines(begin, end, firstLine, visitor, readTo, error, false);
}

bool FileLines::ReadFirst(std::uint64_t begin, std::uint64_t end, std::uint64_t firstLine,
                          LineVisitor& visitor, std::uint64_t& readTo, std::string& error) {
  return ReadLines(begin, end, firstLine, visitor, readTo, error, true);
}

bool FileLines::ReadLines(std::uint64_t begin, std::uint64_t end, std::uint64_t firstLine,
                          LineVisitor& visitor, std::uint64_t& readTo, std::string& error,
                          bool first) {
  readTo = begin;
  FileRangeSource file;
  if (!file.Open(path_, begin - base_, end - base_, error)) return false;
  CountedSource counted(file, first ? progress_ : nullptr);
  // A reader of the whole file's size cuts the same lines; a range smaller
  // than that holds no line that long, and a smaller buffer reads it alike.
  const std::uint64_t size = end - begin;
  const std::size_t buffer = size + 1 < LineReader::kDefaultBuffer
                                 ? static_cast<std::size_t>(size + 1)
                                 : LineReader::kDefaultBuffer;
  LineReader reader(counted, buffer);
  reader.StartAt(begin);
  reader.NumberFrom(firstLine);
  Line line;
  while (reader.Next(line)) visitor.OnLine(line);
  readTo = reader.EndOffset();
  if (reader.Failed()) {
    error = reader.Error();
    return false;
  }
  return true;
}

void LineChunk::Read(std::uint64_t from, std::uint64_t to, std::uint64_t number,
                     LineVisitor& visitor) const {
  if (cutLine) {
    if (from > begin || to <= begin) return;
    Line line;
    std::size_t kept = size;
    line.crlf = kept > 0 && bytes[kept - 1] == '\r';
    if (line.crlf) {
      --kept;
      if (kept > 0 && bytes[kept - 1] == '\r') --kept;  // as the line reader ends it
    }
    line.text = std::string_view(bytes.data(), kept);
    line.number = number;
    line.offset = begin;
    line.cut = true;
    // The whole line, without its line end: the LF, and the CRs the kept
    // tail ends in.
    line.length = end - begin - (cutLineEnded ? 1 : 0) - (size - kept);
    line.unended = !cutLineEnded;
    line.highBytes = HasHighByte(line.text);
    visitor.OnLine(line);
    return;
  }
  // No line of a chunk is as long as a reader's buffer: one of the range's
  // size reads it as the whole input's reader did.
  BytesSource source(bytes.data() + (from - begin), static_cast<std::size_t>(to - from));
  LineReader reader(source, static_cast<std::size_t>(to - from) + 1);
  reader.StartAt(from);
  reader.NumberFrom(number);
  Line line;
  while (reader.Next(line)) visitor.OnLine(line);
}

}  // namespace qxtrace
