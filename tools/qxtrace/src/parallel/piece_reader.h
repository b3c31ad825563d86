// Reads one input on several threads: a plain file cut into pieces at line
// starts, or a stream (standard input, .gz) read on one thread into chunks
// of lines that the others parse. Each piece has a parser and a model of
// its own; they merge in input order through the handoff of
// parse/piece_handoff.h, so that the model is the one a single parser
// reading the whole input makes, whatever the number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "input/byte_source.h"
#include "input/code_page.h"
#include "model/model.h"
#include "parallel/thread_start.h"

namespace qxtrace {

class PieceOutput;

struct PieceReading {
  unsigned threads = 2;
  // A file is cut into this many pieces a thread, so that a thread slowed
  // by other work holds up no more than a small piece, and into pieces of
  // this many bytes at most, so that what waits for the merge (a piece's
  // JSON lines) stays small however large the file.
  std::size_t piecesPerThread = 4;
  std::uint64_t pieceBytes = std::uint64_t(16) << 20;
  // Where to cut a file (its offsets; each moves to the next line start)
  // instead of into even pieces: for tests.
  std::vector<std::uint64_t> cuts;
  // A stream's chunks are about this long.
  std::size_t chunkBytes = std::size_t(512) << 10;
  // Every piece is read again by the merged parser, as when a guess fails:
  // for tests.
  bool readAgain = false;
  std::atomic<std::uint64_t>* progress = nullptr;  // bytes read so far
  PieceOutput* output = nullptr;                   // the requests one by one, or null
  // How threads start (null: std::thread); a thread the system refuses
  // leaves the reading to those that started, the same report.
  const ThreadStarter* startThread = nullptr;
};

// What a reading of several pieces did, for tests: how many pieces, how
// many of them their own parser read in part (a head ended in them, its
// guess held), and how many it could not read right (a guess failed), so
// that the merged parser read them again.
struct PieceCounts {
  std::size_t pieces = 0;
  std::size_t joined = 0;
  std::size_t readAgain = 0;
  // Bytes of a file read to cut it at line starts and count their lines.
  std::uint64_t scannedBytes = 0;
};

// Reads the plain file `path` of `size` bytes, input number `file` whose
// first byte has offset `base`, into `model` and ends it (as
// TraceParser::Finish); `end` receives the offset after the last byte read.
// Returns false and fills `error` after a read error, a file that ends
// before `size` (truncated since) among them; the model then holds the
// input up to `end`, as one thread reading it would have.
bool ReadFileInPieces(const std::string& path, std::uint64_t size, std::uint32_t file,
                      std::uint64_t base, Model& model, CodePage page, const PieceReading& how,
                      PieceCounts& counts, std::uint64_t& end, std::string& error);

// Reads `source`, input number `file` whose first byte has offset `base`,
// into `model` and ends it; `end` receives the offset after its last byte.
// When no thread can start to read it, reads it on this one.
bool ReadStreamInPieces(ByteSource& source, std::uint32_t file, std::uint64_t base, Model& model,
                        CodePage page, const PieceReading& how, PieceCounts& counts,
                        std::uint64_t& end, std::string& error);

// Reads `source` on this thread alone, as ReadStreamInPieces.
bool ReadStreamOnOneThread(ByteSource& source, std::uint32_t file, std::uint64_t base, Model& model,
                           CodePage page, std::uint64_t& end, std::string& error);

}  // namespace qxtrace
