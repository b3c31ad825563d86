#include "input/file_pieces.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "input/file_range_source.h"
#include "input/line_ends.h"

namespace qxtrace {

namespace {

constexpr std::size_t kScan = std::size_t(256) << 10;

// Returns the first line start at or after `offset`: the byte after the
// first LF at or after offset - 1.
bool LineStartFrom(const std::string& path, std::uint64_t size, std::uint64_t offset, std::uint64_t& start,
                   std::string& error) {
  if (offset == 0 || offset >= size) {
    start = offset == 0 ? 0 : size;
    return true;
  }
  FileRangeSource source;
  if (!source.Open(path, offset - 1, size, error)) return false;
  std::unique_ptr<char[]> buffer(new char[kScan]);
  std::uint64_t at = offset - 1;
  for (;;) {
    const long got = source.Read(buffer.get(), kScan);
    if (got < 0) {
      error = source.Error();
      return false;
    }
    if (got == 0) {
      start = size;
      return true;
    }
    const void* found = std::memchr(buffer.get(), '\n', static_cast<std::size_t>(got));
    if (found != nullptr) {
      start = at + static_cast<std::uint64_t>(static_cast<const char*>(found) - buffer.get()) + 1;
      return true;
    }
    at += static_cast<std::uint64_t>(got);
  }
}

}  // namespace

bool RegularFileSize(const std::string& path, std::uint64_t& size) {
  if (path == "-") return false;
  std::error_code failure;
  const std::filesystem::path name(path);
  if (!std::filesystem::is_regular_file(name, failure)) return false;
  const std::uintmax_t bytes = std::filesystem::file_size(name, failure);
  if (failure) return false;
  size = static_cast<std::uint64_t>(bytes);
  return true;
}

std::vector<std::uint64_t> EvenCuts(std::uint64_t size, std::size_t count) {
  std::vector<std::uint64_t> cuts;
  for (std::size_t i = 1; i < count; ++i) {
    cuts.push_back(static_cast<std::uint64_t>(static_cast<long double>(size) * i / count));
  }
  return cuts;
}

bool CutAtLineStarts(const std::string& path, std::uint64_t size, std::vector<std::uint64_t> cuts,
                     std::vector<FilePiece>& pieces, std::string& error) {
  std::vector<std::uint64_t> starts{0};
  std::sort(cuts.begin(), cuts.end());
  for (const std::uint64_t cut : cuts) {
    if (cut == 0 || cut >= size || cut <= starts.back()) continue;
    std::uint64_t start = 0;
    if (!LineStartFrom(path, size, cut, start, error)) return false;
    if (start > starts.back() && start < size) starts.push_back(start);
  }
  pieces.clear();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    FilePiece piece;
    piece.begin = starts[i];
    piece.end = i + 1 < starts.size() ? starts[i + 1] : size;
    pieces.push_back(piece);
  }
  return true;
}

bool CountPieceLines(const std::string& path, FilePiece& piece, std::string& error) {
  FileRangeSource source;
  if (!source.Open(path, piece.begin, piece.end, error)) return false;
  std::unique_ptr<char[]> buffer(new char[kScan]);
  std::uint64_t lines = 0;
  for (;;) {
    const long got = source.Read(buffer.get(), kScan);
    if (got < 0) {
      error = source.Error();
      return false;
    }
    if (got == 0) break;
    lines += CountLineEnds(buffer.get(), static_cast<std::size_t>(got));
  }
  piece.lines = lines;
  return true;
}

void NumberPieces(std::vector<FilePiece>& pieces) {
  std::uint64_t next = 1;
  for (FilePiece& piece : pieces) {
    piece.firstLine = next;
    next += piece.lines;
  }
}

}  // namespace qxtrace
