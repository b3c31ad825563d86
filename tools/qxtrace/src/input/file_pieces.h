// A plain file cut into pieces at line starts, so that the pieces can be
// read on several threads; each piece numbers its lines from 1, and they
// are numbered in the file as they are handed over (parse/piece_handoff.h).
//
// Cutting reads no byte twice and most bytes not at all: the line start at
// or after a cut c is the byte after the first LF at or after c - 1, which
// the cut looks for from there on, no further than the next cut's c - 1,
// so that a cut whose stretch holds no LF (a tail of NUL bytes, one long
// line) falls away, whatever follows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtrace {

struct FilePiece {
  std::uint64_t begin = 0;  // a line start
  std::uint64_t end = 0;    // the next piece's begin, or the file's size
};

// Bytes [begin, end) of a file, and where its first LF stands.
struct Stretch {
  static constexpr std::uint64_t kNoLineEnd = ~std::uint64_t(0);
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::uint64_t firstLineEnd = kNoLineEnd;  // the offset of its first LF
  std::uint64_t read = 0;                   // its bytes read to find it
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

// Reads `stretch` of the file `path` up to its first LF. Returns false and
// fills `error` when the file cannot be read.
bool ScanStretch(const std::string& path, Stretch& stretch, std::string& error);

// Returns the pieces of a file of `size` bytes from its scanned stretches,
// in order: one a cut that found a line start.
std::vector<FilePiece> PiecesFromStretches(const std::vector<Stretch>& stretches,
                                           std::uint64_t size);

}  // namespace qxtrace
