// A plain file cut into pieces at line starts, each with the number of its
// first line, so that the pieces can be read on several threads.
//
// Cutting and numbering read each byte of the file once, in stretches that
// threads scan side by side: the line start at or after a cut c is the byte
// after the first LF at or after c - 1, so a stretch runs from one cut's
// c - 1 to the next one's, and each cut finds its line start within its own
// stretch, or falls away when the stretch holds none (a tail of NUL bytes,
// one long line), whatever follows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtrace {

struct FilePiece {
  std::uint64_t begin = 0;  // a line start
  std::uint64_t end = 0;    // the next piece's begin, or the file's size
  std::uint64_t firstLine = 1;
  std::uint64_t lines = 0;  // the line ends in it
};

// Bytes [begin, end) of a file, and what scanning them found.
struct Stretch {
  static constexpr std::uint64_t kNoLineEnd = ~std::uint64_t(0);
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::uint64_t firstLineEnd = kNoLineEnd;  // the offset of its first LF
  std::uint64_t lineEnds = 0;
  std::uint64_t read = 0;  // its bytes read: fewer when the file is shorter than it was
};

// Returns true and the size of `path` when it names a regular file (not
// standard input, a pipe or a device).
bool RegularFileSize(const std::string& path, std::uint64_t& size);

// Returns `count` offsets that cut `size` bytes into even parts.
std::vector<std::uint64_t> EvenCuts(std::uint64_t size, std::size_t count);

// Returns the stretches to scan to cut a file of `size` bytes at `cuts` (in
// any order; duplicates, 0 and offsets at or past the end fall away): the
// first from 0, the last to the end.
std::vector<Stretch> StretchesFor(std::uint64_t size, std::vector<std::uint64_t> cuts);

// Scans `stretch` of the file `path` for its line ends. Returns false and
// fills `error` when the file cannot be read.
bool ScanStretch(const std::string& path, Stretch& stretch, std::string& error);

// Returns the pieces of a file of `size` bytes from its scanned stretches,
// in order: one a cut that found a line start, its lines numbered one
// after the other.
std::vector<FilePiece> PiecesFromStretches(const std::vector<Stretch>& stretches,
                                           std::uint64_t size);

}  // namespace qxtrace
