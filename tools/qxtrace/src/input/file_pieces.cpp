#include "input/file_pieces.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "input/file_names.h"
#include "input/file_range_source.h"

namespace qxtrace {

namespace {

// A line end is mostly a few hundred bytes on: the reads start small.
constexpr std::size_t kFirstScan = std::size_t(4) << 10;
constexpr std::size_t kScan = std::size_t(256) << 10;

}  // namespace

bool RegularFileSize(const std::string& path, std::uint64_t& size) {
  if (path == "-") return false;
  std::error_code failure;
  const std::filesystem::path name = SystemPath(path);
  if (!std::filesystem::is_regular_file(name, failure)) return false;
  const std::uintmax_t bytes = std::filesystem::file_size(name, failure);
  if (failure) return false;
  size = static_cast<std::uint64_t>(bytes);
  return true;
}

std::vector<std::uint64_t> EvenCuts(std::uint64_t size, std::size_t count) {
  std::vector<std::uint64_t> cuts;
  for (std::size_t i = 1; i < count; ++i) {
    // The product is taken in floating point because size * i could overflow 64 bits. Fractions
    // are dropped: size 10 and count 4 give 2, 5 and 7.
    cuts.push_back(static_cast<std::uint64_t>(static_cast<long double>(size) * i / count));
  }
  return cuts;
}

std::vector<Stretch> StretchesFor(std::uint64_t size, std::vector<std::uint64_t> cuts) {
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Stretch> stretches(1);
  for (const std::uint64_t cut : cuts) {
    if (cut == 0 || cut >= size) continue;
    // For size 100 and cut 50 the stretches are [0, 49) and [49, 100). Starting one byte early
    // lets an LF at 49 make 50 itself the line start.
    stretches.back().end = cut - 1;
    Stretch next;
    next.begin = cut - 1;
    stretches.push_back(next);
  }
  stretches.back().end = size;
  return stretches;
}

bool ScanStretch(const std::string& path, Stretch& stretch, std::string& error) {
  stretch.firstLineEnd = Stretch::kNoLineEnd;
  stretch.read = 0;
  if (stretch.end <= stretch.begin) return true;
  FileRangeSource source;
  if (!source.Open(path, stretch.begin, stretch.end, error)) return false;
  std::unique_ptr<char[]> buffer(new char[kScan]);
  for (std::size_t room = kFirstScan;; room = room < kScan ? room * 2 : kScan) {
    const long got = source.Read(buffer.get(), room);
    // A stretch the file no longer reaches holds no line end: the piece
    // before it reads on to where the file ends, and says so.
    if (got < 0 && source.Truncated()) return true;
    if (got < 0) {
      error = source.Error();
      return false;
    }
    if (got == 0) return true;
    const std::size_t size = static_cast<std::size_t>(got);
    const void* found = std::memchr(buffer.get(), '\n', size);
    if (found != nullptr) {
      stretch.firstLineEnd =
          stretch.begin + stretch.read +
          static_cast<std::uint64_t>(static_cast<const char*>(found) - buffer.get());
      stretch.read += size;
      return true;
    }
    stretch.read += size;
  }
}

std::vector<FilePiece> PiecesFromStretches(const std::vector<Stretch>& stretches,
                                           std::uint64_t size) {
  std::vector<FilePiece> pieces;
  FilePiece piece;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const Stretch& stretch = stretches[i];
    // The first stretch starts the first piece at 0; a later one moves its
    // cut to the byte after its first LF, unless that ends the file.
    if (i > 0 && stretch.firstLineEnd != Stretch::kNoLineEnd && stretch.firstLineEnd + 1 < size) {
      // For size 100, an LF at 60 ends the piece at 61, while one at 99 would leave an empty last
      // piece and is passed over.
      piece.end = stretch.firstLineEnd + 1;
      pieces.push_back(piece);
      piece = FilePiece();
      piece.begin = stretch.firstLineEnd + 1;
    }
  }
  piece.end = size;
  pieces.push_back(piece);
  return pieces;
}

}  // namespace qxtrace
