#include "parallel/piece_reader.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "input/file_pieces.h"
#include "input/line_reader.h"
#include "parallel/piece_lines.h"
#include "parallel/piece_output.h"
#include "parallel/stream_chunker.h"
#include "parse/piece_handoff.h"
#include "parse/trace_parser.h"

namespace qxtrace {

namespace {

// One piece of an input, and what reading it made. Its parser numbers its
// lines from 1; how many it read tells the next piece's first line.
struct Piece {
  std::uint64_t begin = 0;  // input offsets of its first line and after its last
  std::uint64_t end = 0;
  std::uint64_t lines = 0;           // read by its parser
  std::unique_ptr<LineChunk> chunk;  // a stream's lines
  std::unique_ptr<Model> model;      // none for the first piece, read into the merged model
  std::unique_ptr<TraceParser> parser;
  std::uint64_t invalidBytes = 0;
  bool failed = false;
  std::string error;
  std::uint64_t readTo = 0;  // the offset its reading reached: its end, unless it failed
  bool done = false;
};

class ParseVisitor : public LineVisitor {
 public:
  ParseVisitor(TraceParser& parser, TextDecoder& decoder) : parser_(parser), decoder_(decoder) {}
  void OnLine(const Line& line) override {
    if (line.highBytes) invalidBytes_ += decoder_.CountInvalid(line.text);
    parser_.Feed(line);
    ++lines_;
  }
  std::uint64_t InvalidBytes() const { return invalidBytes_; }
  std::uint64_t Lines() const { return lines_; }

 private:
  TraceParser& parser_;
  TextDecoder& decoder_;
  std::uint64_t invalidBytes_ = 0;
  std::uint64_t lines_ = 0;
};

// The lines of a piece's head ranges, read again in one reading from the
// first range's start to the last one's end: the lines between the ranges
// are passed over, and each range is begun and ended as it comes.
class HeadsVisitor : public LineVisitor {
 public:
  HeadsVisitor(PieceHandoff& handoff, const std::vector<HeadRange>& ranges)
      : handoff_(handoff), ranges_(ranges) {}
  void OnLine(const Line& line) override {
    while (next_ < ranges_.size() && line.offset >= ranges_[next_].endOffset) EndNext();
    if (next_ < ranges_.size() && line.offset >= ranges_[next_].offset) {
      if (!begun_) Begin();
      handoff_.Replay(line);
    }
  }
  // Ends the ranges that no line ended.
  void Finish() {
    while (next_ < ranges_.size()) EndNext();
  }

 private:
  void Begin() {
    handoff_.BeginRange(ranges_[next_]);
    begun_ = true;
  }
  void EndNext() {
    if (!begun_) Begin();
    handoff_.EndRange(ranges_[next_]);
    begun_ = false;
    ++next_;
  }

  PieceHandoff& handoff_;
  const std::vector<HeadRange>& ranges_;
  std::size_t next_ = 0;
  bool begun_ = false;
};

// The lines of a piece outside its head ranges, which were read already.
class RestVisitor : public LineVisitor {
 public:
  RestVisitor(PieceHandoff& handoff, const std::vector<HeadRange>& ranges)
      : handoff_(handoff), ranges_(ranges) {}
  // Returns the lines it was given, those of the head ranges included.
  std::uint64_t Lines() const { return lines_; }
  void OnLine(const Line& line) override {
    ++lines_;
    while (next_ < ranges_.size() && line.offset >= ranges_[next_].endOffset) ++next_;
    if (next_ < ranges_.size() && line.offset >= ranges_[next_].offset) {
      if (line.offset == ranges_[next_].offset) handoff_.SkipRange(ranges_[next_]);
      return;
    }
    handoff_.Replay(line);
  }

 private:
  PieceHandoff& handoff_;
  const std::vector<HeadRange>& ranges_;
  std::size_t next_ = 0;
  std::uint64_t lines_ = 0;
};

// Reads the lines of a piece, or of a part of it, from the file or from
// the piece's chunk.
class PieceSource {
 public:
  explicit PieceSource(FileLines* file) : file_(file) {}
  bool Read(const Piece& piece, std::uint64_t begin, std::uint64_t end, std::uint64_t firstLine,
            LineVisitor& visitor, bool first, std::uint64_t& readTo, std::string& error) {
    if (piece.chunk != nullptr) {
      piece.chunk->Read(begin, end, firstLine, visitor);
      readTo = end;
      return true;
    }
    return first ? file_->ReadFirst(begin, end, firstLine, visitor, readTo, error)
                 : file_->Read(begin, end, firstLine, visitor, readTo, error);
  }

 private:
  FileLines* file_;
};

void ParsePiece(Piece& piece, std::size_t index, Model& merged, std::uint32_t file, CodePage page,
                PieceSource& source, FingerprintCache& cache, PieceOutput* output) {
  if (index == 0) {
    piece.parser = std::make_unique<TraceParser>(merged, file);
  } else {
    piece.model = std::make_unique<Model>(merged.Filter(), merged.SlowestCount());
    piece.model->SetFindingRules(merged.Rules());
    piece.model->SetDoubleByteTexts(merged.DoubleByteTexts());
    cache.Clear();
    piece.model->ShareCache(&cache);
    if (output != nullptr) piece.model->SetRequestSink(output->SinkFor(index));
    PieceStart start;
    start.offset = piece.begin;
    piece.parser = std::make_unique<TraceParser>(*piece.model, file, start);
  }
  TextDecoder decoder(page);
  ParseVisitor visitor(*piece.parser, decoder);
  piece.failed =
      !source.Read(piece, piece.begin, piece.end, 1, visitor, true, piece.readTo, piece.error);
  piece.invalidBytes = visitor.InvalidBytes();
  piece.lines = visitor.Lines();
  if (index > 0) {
    piece.parser->EndPiece(piece.end, 1 + piece.lines);
    piece.model->ShareCache(nullptr);
  }
}

// Hands piece `index`, whose first line is line `firstLine` of the input,
// over to the merged parser, the first piece's.
void Handoff(TraceParser& merged, Model& model, Piece& piece, std::size_t index,
             std::uint64_t firstLine, PieceSource& source, PieceOutput* output, bool distrust,
             PieceCounts& counts, std::string& error) {
  model.CountInvalidBytes(piece.invalidBytes);
  if (index == 0) return;
  // The piece's lines in the input's numbers, now that they are known.
  const std::uint64_t linesBefore = firstLine - 1;
  piece.parser->ShiftLines(linesBefore);
  piece.model->ShiftLines(linesBefore);
  if (output != nullptr) output->BeforeHandoff(index);
  PieceHandoff handoff(merged, model);
  const PieceHeads& heads = piece.parser->Heads();
  HeadsVisitor replay(handoff, heads.ranges);
  bool read = true;
  std::uint64_t readTo = 0;
  if (!heads.ranges.empty()) {
    read = source.Read(piece, heads.ranges.front().offset, heads.ranges.back().endOffset,
                       heads.ranges.front().line, replay, false, readTo, error);
  }
  replay.Finish();
  std::vector<std::uint32_t> ids;
  std::vector<std::uint32_t> statements;
  const bool readAgain = distrust || !handoff.GuessesHold(*piece.parser);
  if (!readAgain) {
    if (!heads.ends.empty()) ++counts.joined;
    handoff.MergePiece(*piece.parser, *piece.model, ids, statements);
  } else {
    ++counts.readAgain;
    RestVisitor rest(handoff, heads.ranges);
    handoff.BeginRest();
    const bool whole =
        read && source.Read(piece, piece.begin, piece.end, firstLine, rest, false, readTo, error);
    handoff.EndRest(*piece.parser);
    // Where the file ended early (truncated since it was read first), the
    // lines read again are those the model holds.
    if (!whole) piece.readTo = readTo;
    model.CountLines(whole ? piece.model->Input().lines : rest.Lines());
    read = whole;
  }
  if (!read) piece.failed = true;
  if (output != nullptr) output->AfterHandoff(index, model, statements, readAgain, linesBefore);
}

// Pieces in input order: workers parse them as they come, at most `window`
// ahead of the merge, which the calling thread does in order. Each side
// waits on a condition of its own and wakes only the side that can go on.
class PieceLine {
 public:
  explicit PieceLine(std::size_t window) : window_(window) {}

  // Producer side: adds the next piece. With `wait`, waits while `window`
  // pieces wait for the merge (a stream's chunks: their bytes). Returns
  // false once the reading stopped.
  bool Add(std::unique_ptr<Piece> piece, bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock,
               [this, wait] { return stopped_ || !wait || pieces_.size() < merged_ + window_; });
    if (stopped_) return false;
    pieces_.push_back(std::move(piece));
    work_.notify_one();
    return true;
  }
  // No more pieces will be added.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    work_.notify_all();
    done_.notify_one();
  }
  // Worker side: returns the index of a piece to parse, or false when none is left.
  bool Take(std::size_t& index) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_.wait(lock, [this] {
      return stopped_ || (taken_ < pieces_.size() && taken_ < merged_ + window_) ||
             (closed_ && taken_ >= pieces_.size());
    });
    if (stopped_ || taken_ >= pieces_.size()) return false;
    index = taken_++;
    // The last piece is taken: the others have nothing to wait for.
    if (closed_ && taken_ >= pieces_.size()) work_.notify_all();
    return true;
  }
  Piece& At(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return *pieces_[index];
  }
  void Done(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    pieces_[index]->done = true;
    if (index == merged_) done_.notify_one();
  }
  // Merge side: returns the next piece once parsed, or null after the last.
  Piece* NextDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] {
      return stopped_ || (merged_ < pieces_.size() && pieces_[merged_]->done) ||
             (closed_ && merged_ >= pieces_.size());
    });
    if (stopped_ || merged_ >= pieces_.size()) return nullptr;
    return pieces_[merged_].get();
  }
  // The piece NextDone returned is merged: its memory goes at once, outside
  // the lock that the workers wait on.
  void Merged() {
    std::unique_ptr<Piece> merged;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      merged = std::move(pieces_[merged_]);
      ++merged_;
      room_.notify_one();
      if (taken_ < pieces_.size()) work_.notify_one();
    }
  }
  // Ends everything early (after a read error).
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    room_.notify_all();
    work_.notify_all();
    done_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable work_;  // for the workers: a piece to take
  std::condition_variable done_;  // for the merge: the next piece is parsed
  std::condition_variable room_;  // for a stream's reader: room for a chunk
  std::vector<std::unique_ptr<Piece>> pieces_;
  std::size_t window_;
  std::size_t taken_ = 0;
  std::size_t merged_ = 0;
  bool closed_ = false;
  bool stopped_ = false;
};

// Parses the pieces of `line` on `threads` threads (those that start) and
// merges them here, in order; ends the input. Returns false after a read
// error, with `failedAt` where the failing piece's reading stopped: the
// pieces after it are left out, so that the report is of the input up to
// there.
bool ParseAndMerge(PieceLine& line, unsigned threads, const PieceReading& how, Model& model,
                   std::uint32_t file, CodePage page, FileLines* fileLines, PieceCounts& counts,
                   std::uint64_t& failedAt, std::string& error) {
  PieceOutput* output = how.output;
  std::vector<std::thread> workers;
  std::atomic<bool> workerOutOfMemory{false};
  for (unsigned t = 0; t < threads; ++t) {
    const bool started = TryStartThread(
        how.startThread, workers,
        [&line, &model, file, page, fileLines, output, &workerOutOfMemory] {
          std::size_t index = 0;
          try {
            PieceSource source(fileLines);
            // One for each thread, which its pieces use in turn.
            FingerprintCache cache;
            while (line.Take(index)) {
              ParsePiece(line.At(index), index, model, file, page, source, cache, output);
              line.Done(index);
            }
          } catch (const std::bad_alloc&) {
            // Memory ran out: the merge stops before this piece, of which
            // nothing is merged.
            workerOutOfMemory = true;
            line.Stop();
          }
        });
    if (!started) break;
  }
  PieceSource source(fileLines);
  // Without a worker, this thread parses each piece before it merges it.
  std::unique_ptr<FingerprintCache> ownCache;
  if (workers.empty()) ownCache = std::make_unique<FingerprintCache>();
  std::unique_ptr<TraceParser> merged;
  bool ok = true;
  bool outOfMemory = false;
  std::uint64_t firstLine = 1;  // of the next piece in the input
  for (std::size_t index = 0;; ++index) {
    std::size_t next = 0;
    if (workers.empty() && line.Take(next)) {
      ParsePiece(line.At(next), next, model, file, page, source, *ownCache, output);
      line.Done(next);
    }
    Piece* piece = line.NextDone();
    if (piece == nullptr) break;
    if (index == 0) merged = std::move(piece->parser);
    std::string failure;
    try {
      Handoff(*merged, model, *piece, index, firstLine, source, output, how.readAgain, counts,
              failure);
      firstLine += piece->lines;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      line.Stop();
      break;
    }
    ++counts.pieces;
    if (piece->failed) {
      error = piece->error.empty() ? failure : piece->error;
      failedAt = piece->readTo;
      ok = false;
      line.Merged();
      line.Stop();
      break;
    }
    line.Merged();
  }
  for (std::thread& worker : workers) worker.join();
  outOfMemory = outOfMemory || workerOutOfMemory;
  // What was read stays in the model; the parser's half-read state is not
  // finished, and the caller says that memory ran out.
  if (outOfMemory) throw std::bad_alloc();
  if (merged != nullptr) merged->Finish();
  return ok;
}

}  // namespace

bool ReadFileInPieces(const std::string& path, std::uint64_t size, std::uint32_t file,
                      std::uint64_t base, Model& model, CodePage page, const PieceReading& how,
                      PieceCounts& counts, std::uint64_t& end, std::string& error) {
  end = base;
  const unsigned threads = how.threads < 1 ? 1 : how.threads;
  std::size_t pieces = static_cast<std::size_t>(threads) * how.piecesPerThread;
  if (size / how.pieceBytes >= pieces) pieces = static_cast<std::size_t>(size / how.pieceBytes + 1);
  // No piece smaller than a byte.
  if (pieces > size) pieces = size > 0 ? static_cast<std::size_t>(size) : 1;
  const std::vector<std::uint64_t> cuts = how.cuts.empty() ? EvenCuts(size, pieces) : how.cuts;

  // Each piece's line start, from its stretch, scanned on all threads up to
  // its first line end; the first piece starts the file.
  std::vector<Stretch> stretches = StretchesFor(size, cuts);
  {
    std::atomic<std::size_t> next{1};
    std::atomic<bool> failed{false};
    std::atomic<bool> outOfMemory{false};
    std::mutex failure;
    const auto scan = [&] {
      try {
        for (std::size_t i = next++; i < stretches.size(); i = next++) {
          std::string reason;
          if (!ScanStretch(path, stretches[i], reason)) {
            std::lock_guard<std::mutex> lock(failure);
            failed = true;
            error = reason;
          }
        }
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
        next = stretches.size();
      }
    };
    // This thread scans too.
    std::vector<std::thread> scanners;
    for (unsigned t = 1; t < threads && t < stretches.size(); ++t) {
      if (!TryStartThread(how.startThread, scanners, scan)) break;
    }
    scan();
    for (std::thread& scanner : scanners) scanner.join();
    if (outOfMemory) throw std::bad_alloc();
    if (failed) return false;
  }
  for (const Stretch& stretch : stretches) counts.scannedBytes += stretch.read;
  const std::vector<FilePiece> cut = PiecesFromStretches(stretches, size);

  FileLines lines(path, base, how.progress);
  PieceLine line(static_cast<std::size_t>(threads) + 2);
  for (const FilePiece& part : cut) {
    auto piece = std::make_unique<Piece>();
    piece->begin = base + part.begin;
    piece->end = base + part.end;
    line.Add(std::move(piece), false);
  }
  line.Close();
  const unsigned workers = cut.size() < threads ? static_cast<unsigned>(cut.size()) : threads;
  end = base + size;
  return ParseAndMerge(line, workers, how, model, file, page, &lines, counts, end, error);
}

bool ReadStreamInPieces(ByteSource& source, std::uint32_t file, std::uint64_t base, Model& model,
                        CodePage page, const PieceReading& how, PieceCounts& counts,
                        std::uint64_t& end, std::string& error) {
  const unsigned threads = how.threads < 1 ? 1 : how.threads;
  PieceLine line(static_cast<std::size_t>(threads) + 2);
  bool readFailed = false;
  bool readOutOfMemory = false;
  std::string readError;
  end = base;
  // One thread reads the stream into chunks of whole lines.
  std::vector<std::thread> reader;
  const bool started = TryStartThread(how.startThread, reader, [&] {
    try {
      StreamChunker chunker(source, base, how.chunkBytes);
      for (;;) {
        auto chunk = std::make_unique<LineChunk>();
        if (!chunker.Next(*chunk)) break;
        auto piece = std::make_unique<Piece>();
        piece->begin = chunk->begin;
        piece->end = chunk->end;
        piece->chunk = std::move(chunk);
        if (!line.Add(std::move(piece), true)) break;
      }
      end = chunker.End();
      readFailed = chunker.Failed();
      if (readFailed) readError = chunker.Error();
      line.Close();
    } catch (const std::bad_alloc&) {
      readOutOfMemory = true;
      line.Stop();
    }
  });
  if (!started) return ReadStreamOnOneThread(source, file, base, model, page, end, error);
  bool ok = false;
  try {
    std::uint64_t failedAt = 0;
    ok = ParseAndMerge(line, threads, how, model, file, page, nullptr, counts, failedAt, error);
  } catch (const std::bad_alloc&) {
    readOutOfMemory = true;
  }
  line.Stop();
  reader.front().join();
  if (readOutOfMemory) throw std::bad_alloc();
  if (readFailed) {
    error = readError;
    return false;
  }
  return ok;
}

bool ReadStreamOnOneThread(ByteSource& source, std::uint32_t file, std::uint64_t base, Model& model,
                           CodePage page, std::uint64_t& end, std::string& error) {
  LineReader reader(source);
  reader.StartAt(base);
  TraceParser parser(model, file);
  TextDecoder decoder(page);
  Line line;
  while (reader.Next(line)) {
    if (line.highBytes) model.CountInvalidBytes(decoder.CountInvalid(line.text));
    parser.Feed(line);
  }
  parser.Finish();
  end = reader.EndOffset();
  if (reader.Failed()) {
    error = reader.Error();
    return false;
  }
  return true;
}

}  // namespace qxtrace
