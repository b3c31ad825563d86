// The lines of an input's pieces, read for a piece's parser and read again
// for the handoff between pieces: from a plain file, or from chunks of a
// stream kept in memory until their piece is merged.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "input/default_init_allocator.h"
#include "input/line_reader.h"

namespace qxtrace {

class LineVisitor {
 public:
  virtual ~LineVisitor() = default;
  virtual void OnLine(const Line& line) = 0;
};

class PieceLines {
 public:
  virtual ~PieceLines() = default;
  // Reads the lines that start in [begin, end) of the input (offsets of
  // line starts), numbered from `firstLine`, into `visitor`. Returns false
  // and fills `error` after a read error (a file truncated since its size
  // was taken among them); the lines before it were read, up to `readTo`.
  virtual bool Read(std::uint64_t begin, std::uint64_t end, std::uint64_t firstLine,
                    LineVisitor& visitor, std::uint64_t& readTo, std::string& error) = 0;
};

// A plain file whose first byte is at `base` among the run's inputs. Reads
// for a piece's parser (the first reading of each byte) add to `progress`.
class FileLines : public PieceLines {
 public:
  FileLines(std::string path, std::uint64_t base, std::atomic<std::uint64_t>* progress)
      : path_(std::move(path)), base_(base), progress_(progress) {}
  bool Read(std::uint64_t begin, std::uint64_t end, std::uint64_t firstLine, LineVisitor& visitor,
            std::uint64_t& readTo, std::string& error) override;
  // Reads as Read, adding the bytes to the progress.
  bool ReadFirst(std::uint64_t begin, std::uint64_t end, std::uint64_t firstLine,
                 LineVisitor& visitor, std::uint64_t& readTo, std::string& error);

 private:
  bool ReadLines(std::uint64_t begin, std::uint64_t end, std::uint64_t firstLine,
                 LineVisitor& visitor, std::uint64_t& readTo, std::string& error, bool first);

  std::string path_;
  std::uint64_t base_;
  std::atomic<std::uint64_t>* progress_;
};

// A piece of a stream: its whole lines as read, bytes [begin, end) of the
// input; or one line too long to keep whole, as the line reader cuts it
// (the bytes it keeps, with its line end unless `cutLineEnded` is false:
// the stream ended inside it).
struct LineChunk {
  std::vector<char, DefaultInitAllocator<char>> bytes;
  std::size_t size = 0;  // of `bytes` used
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool cutLine = false;
  bool cutLineEnded = false;

  // Reads the lines that start in [from, to), the first numbered
  // `firstLine` (as PieceLines::Read).
  void Read(std::uint64_t from, std::uint64_t to, std::uint64_t number, LineVisitor& visitor) const;
};

}  // namespace qxtrace
