// A plain file cut into pieces at line starts, each with the number of its
// first line, so that the pieces can be read on several threads.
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

// Returns true and the size of `path` when it names a regular file (not
// standard input, a pipe or a device).
bool RegularFileSize(const std::string& path, std::uint64_t& size);

// Cuts a file of `size` bytes at the line start at or after each offset of
// `cuts` (in any order; duplicates, 0 and offsets past the end fall away).
// Returns false and fills `error` when the file cannot be read.
bool CutAtLineStarts(const std::string& path, std::uint64_t size, std::vector<std::uint64_t> cuts,
                     std::vector<FilePiece>& pieces, std::string& error);

// Returns `count` offsets that cut `size` bytes into even parts.
std::vector<std::uint64_t> EvenCuts(std::uint64_t size, std::size_t count);

// Counts the line ends of a piece into its `lines`. Returns false and fills
// `error` when the file cannot be read.
bool CountPieceLines(const std::string& path, FilePiece& piece, std::string& error);

// Numbers the pieces' lines one after the other, from their counts.
void NumberPieces(std::vector<FilePiece>& pieces);

}  // namespace qxtrace
