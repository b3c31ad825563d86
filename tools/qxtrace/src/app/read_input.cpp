#include "app/read_input.h"

#include <memory>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "input/byte_source.h"
#include "input/counted_source.h"
#include "parallel/piece_reader.h"
#include "report/safe_text.h"

namespace qxtrace {

namespace {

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
  // hardware_concurrency returns 0 when the count is unknown; 1 then keeps ThreadsFor from
  // returning 0.
  return cores > 0 ? cores : 1;
}

}  // namespace

std::string InputName(const std::string& path) {
  return path == "-" ? "standard input" : SafeText(path);
}

unsigned ThreadsFor(unsigned requested) {
  // With 8 cores, a request for 3 gives 3, while 0 and 20 both give 8.
  const unsigned cores = CoresToUse();
  // More threads than cores make no reading faster, and each holds a piece.
  return requested > 0 && requested < cores ? requested : cores;
}

bool ReadInput(const std::string& path, std::uint32_t index, std::uint64_t& offset, Model& model,
               const InputSettings& settings, bool& opened, std::string& error) {
  model.SetDoubleByteTexts(settings.codePage == CodePage::kCp932);
  PieceReading how;
  how.threads = settings.threads;
  how.progress = settings.progress;
  how.output = settings.output;
  PieceCounts ignored;
  PieceCounts& counts = settings.hooks != nullptr && settings.hooks->counts != nullptr
                            ? *settings.hooks->counts
                            : ignored;
  if (settings.hooks != nullptr) {
    how.cuts = settings.hooks->cuts;
    how.readAgain = settings.hooks->readAgain;
    if (settings.hooks->chunkBytes > 0) how.chunkBytes = settings.hooks->chunkBytes;
    if (settings.hooks->pieceBytes > 0) how.pieceBytes = settings.hooks->pieceBytes;
    if (settings.hooks->startThread) how.startThread = &settings.hooks->startThread;
  }
  std::unique_ptr<ByteSource> file = OpenByteSource(path, error);
  opened = file != nullptr;
  if (!opened) return false;
  model.CountFile();
  std::uint64_t size = 0;
  const bool sized = file->FixedSize(size);
  if (sized && settings.hooks != nullptr && settings.hooks->afterSize)
    settings.hooks->afterSize(path);
  if (settings.threads > 1 && sized) {
    // The pieces are read up to the same size, or to where the file ends
    // now when it was truncated since.
    std::uint64_t end = offset;
    const bool read = ReadFileInPieces(path, size, index, offset, model, settings.codePage, how,
                                       counts, end, error);
    offset = end;
    return read;
  }
  CountedSource source(*file, settings.progress);
  if (settings.threads > 1) {
    std::uint64_t end = offset;
    const bool read = ReadStreamInPieces(source, index, offset, model, settings.codePage, how,
                                         counts, end, error);
    offset = end;
    return read;
  }
  std::uint64_t end = offset;
  const bool read =
      ReadStreamOnOneThread(source, index, offset, model, settings.codePage, end, error);
  offset = end;
  return read;
}

}  // namespace qxtrace
