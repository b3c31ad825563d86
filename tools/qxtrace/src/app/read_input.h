// Reads one input into the model, on one thread or on several (-j): a
// plain file in pieces, a stream (standard input, .gz) on one thread that
// hands chunks of lines to the others.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "input/code_page.h"
#include "model/model.h"
#include "parallel/piece_output.h"
#include "parallel/piece_reader.h"

namespace qxtrace {

// For tests: where to cut plain files (their offsets; see PieceReading),
// how long a stream's chunks are, whether every piece is read again, and
// what the readings did.
struct ReadingHooks {
  std::vector<std::uint64_t> cuts;
  std::size_t chunkBytes = 0;    // 0: the usual
  std::uint64_t pieceBytes = 0;  // the largest piece of a file; 0: the usual
  bool readAgain = false;
  PieceCounts* counts = nullptr;
  ThreadStarter startThread;  // empty: std::thread
  // Called with a plain file's path once its size is taken, before it is read.
  std::function<void(const std::string&)> afterSize;
};

struct InputSettings {
  unsigned threads = 1;
  CodePage codePage = CodePage::kCp1252;
  std::atomic<std::uint64_t>* progress = nullptr;  // bytes read, for the progress line
  PieceOutput* output = nullptr;                   // JSON lines of pieces
  const ReadingHooks* hooks = nullptr;
};

// Returns how a message names input `path`: "-" is standard input, and a
// name is made safe for a terminal.
std::string InputName(const std::string& path);

// Returns the threads to read with for -j `requested`: every core this
// process may use for 0, and never more than those.
unsigned ThreadsFor(unsigned requested);

// Reads input `path`, number `index`, whose first byte has offset `offset`
// in the run, into `model`; `offset` moves past it. Returns false with the
// complaint in `error` when it could not be opened (nothing was read) or a
// read failed (the model holds what was read before); `opened` tells.
bool ReadInput(const std::string& path, std::uint32_t index, std::uint64_t& offset, Model& model,
               const InputSettings& settings, bool& opened, std::string& error);

}  // namespace qxtrace
