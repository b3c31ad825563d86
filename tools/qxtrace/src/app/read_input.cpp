#include "app/read_input.h"

#include <memory>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "input/byte_source.h"
#include "input/counted_source.h"
#include "input/file_pieces.h"
#include "input/file_range_source.h"
#include "input/line_reader.h"
#include "parallel/piece_reader.h"
#include "parse/trace_parser.h"

namespace qxtrace {

namespace {

bool IsGzipName(const std::string& path) {
  return path.size() >= 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
}

// Returns the number of cores this process may run on.
unsigned CoresToUse() {
#ifdef __linux__
  // The cores this process may run on (taskset, a container's share).
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

}  // namespace

unsigned ThreadsFor(unsigned requested) {
  const unsigned cores = CoresToUse();
  // More threads than cores make no reading faster, and each holds a piece.
  return requested > 0 && requested < cores ? requested : cores;
}

bool ReadInput(const std::string& path, std::uint32_t index, std::uint64_t& offset, Model& model,
               const InputSettings& settings, bool& opened, std::string& error) {
  PieceReading how;
  how.threads = settings.threads;
  how.progress = settings.progress;
  how.output = settings.output;
  PieceCounts ignored;
  PieceCounts& counts = settings.hooks != nullptr && settings.hooks->counts != nullptr ? *settings.hooks->counts : ignored;
  if (settings.hooks != nullptr) {
    how.cuts = settings.hooks->cuts;
    how.readAgain = settings.hooks->readAgain;
    if (settings.hooks->chunkBytes > 0) how.chunkBytes = settings.hooks->chunkBytes;
    if (settings.hooks->pieceBytes > 0) how.pieceBytes = settings.hooks->pieceBytes;
    if (settings.hooks->startThread) how.startThread = &settings.hooks->startThread;
  }
  std::uint64_t size = 0;
  if (settings.threads > 1 && !IsGzipName(path) && RegularFileSize(path, size)) {
    // A file that cannot be opened is not read at all, as on one thread.
    FileRangeSource check;
    opened = check.Open(path, 0, 0, error);
    if (!opened) return false;
    model.CountFile();
    const bool read = ReadFileInPieces(path, size, index, offset, model, settings.codePage, how, counts, error);
    offset += size;
    return read;
  }

  std::unique_ptr<ByteSource> file = OpenByteSource(path, error);
  opened = file != nullptr;
  if (!opened) return false;
  model.CountFile();
  CountedSource source(*file, settings.progress);
  if (settings.threads > 1) {
    std::uint64_t end = offset;
    const bool read = ReadStreamInPieces(source, index, offset, model, settings.codePage, how, counts, end, error);
    offset = end;
    return read;
  }
  std::uint64_t end = offset;
  const bool read = ReadStreamOnOneThread(source, index, offset, model, settings.codePage, end, error);
  offset = end;
  return read;
}

}  // namespace qxtrace
