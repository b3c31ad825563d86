/*
 * Pieces are stored back to back in a byte string with their end offsets, and can be passed
 * between processes as a stream. The check then walks the file from its start, matching at each
 * position the next unmatched piece of some connection. Matched pieces go on a path, and places
 * where several connections fit go on a stack, so a dead end unwinds the path to the latest such
 * place and tries another connection. The result reports success, or the dead end furthest into
 * the file.
 */
#include "faults/piece_interleaving.h"

#include <string.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "support/bytes_match.h"

void PieceSequence::Add(const char* bytes, size_t size) {
  bytes_.append(bytes, size);
  // Ends are running totals: pieces of 3 and 5 bytes store 3 and 8, so piece 1 starts at 3 and has
  // size 8 - 3 = 5.
  ends_.push_back(static_cast<uint32_t>(bytes_.size()));
  // Keeps reopenings_ parallel to ends_; an empty string means the piece has no reopened form.
  reopenings_.emplace_back();
}

// Needs an earlier Add, since back() on an empty vector is undefined.
void PieceSequence::SetReopening(const std::string& reopening) { reopenings_.back() = reopening; }

// The pointer goes into bytes_, so a later Add may invalidate it. The piece isn't null-terminated;
// use it with Size.
const char* PieceSequence::Data(size_t index) const {
  return bytes_.data() + (index == 0 ? 0 : ends_[index - 1]);
}

size_t PieceSequence::Size(size_t index) const {
  return ends_[index] - (index == 0 ? 0 : ends_[index - 1]);
}

std::string PieceSequence::Serialised() const {
  std::string stream;
  auto put = [&](const char* bytes, uint32_t size) {
    // The length is written in the host's byte order, so the reader must share it.
    stream.append(reinterpret_cast<const char*>(&size), sizeof size);
    stream.append(bytes, size);
  };
  for (size_t i = 0; i < Count(); ++i) {
    put(Data(i), static_cast<uint32_t>(Size(i)));
    put(reopenings_[i].data(), static_cast<uint32_t>(reopenings_[i].size()));
  }
  return stream;
}

// Appends to whatever the sequence already holds. A truncated stream returns false, with the
// pieces read before the cut left in place.
bool PieceSequence::Parse(const std::string& stream, PieceSequence* sequence) {
  size_t at = 0;
  auto take = [&](std::string* bytes) {
    uint32_t size;
    if (stream.size() - at < sizeof size) return false;
    memcpy(&size, stream.data() + at, sizeof size);
    at += sizeof size;
    // Comparing with the bytes left, rather than adding size to at, can't overflow on a corrupt
    // length.
    if (stream.size() - at < size) return false;
    bytes->assign(stream.data() + at, size);
    at += size;
    return true;
  };
  while (at < stream.size()) {
    std::string piece, reopening;
    if (!take(&piece) || !take(&reopening)) return false;
    sequence->Add(piece.data(), piece.size());
    sequence->SetReopening(reopening);
  }
  return true;
}

namespace {

std::string_view PieceView(const PieceSequence& sequence, size_t index) {
  return std::string_view(sequence.Data(index), sequence.Size(index));
}

}  // namespace

InterleavingResult CheckInterleaving(const std::string& file,
                                     const std::vector<PieceSequence>& sequences, bool oneProcess) {
  InterleavingResult result;
  const size_t count = sequences.size();
  for (const PieceSequence& s : sequences) result.piecesExpected += s.Count();

  // Which connections write each piece text; a piece only one connection
  // writes is that connection's own.
  std::unordered_map<std::string_view, uint32_t> writers;
  for (size_t c = 0; c < count; ++c) {
    // Sets one bit per connection: a text written by connections 0 and 2 ends with mask 5, which
    // equals neither 1 nor 4, so neither owns it.
    for (size_t i = 0; i < sequences[c].Count(); ++i)
      writers[PieceView(sequences[c], i)] |= 1u << c;
  }
  // For each piece, the index of the connection's next piece of its own at
  // or after it (Count() when there is none).
  std::vector<std::vector<uint32_t>> nextOwn(count);
  for (size_t c = 0; c < count; ++c) {
    const PieceSequence& s = sequences[c];
    nextOwn[c].resize(s.Count() + 1);
    nextOwn[c][s.Count()] = static_cast<uint32_t>(s.Count());
    // Runs backwards so each entry can copy the one after it. With pieces shared, own, shared, the
    // entries are 1, 1, 3 and the end slot 3.
    for (size_t i = s.Count(); i-- > 0;) {
      bool own = writers[PieceView(s, i)] == (1u << c);
      nextOwn[c][i] = own ? static_cast<uint32_t>(i) : nextOwn[c][i + 1];
    }
  }

  // A search with backtracking: where several connections' next pieces fit
  // at a place, the one whose own piece is needed soonest is tried first,
  // and the others when that leads nowhere. A candidate is a connection
  // and the form of its piece: plain, or after its reopening.
  struct Step {
    uint32_t connection;
    uint32_t size;  // bytes of the file it took
    bool reopened;
  };
  struct Candidate {
    uint32_t connection;
    bool reopened;
  };
  struct ChoicePoint {
    size_t pathLength;
    std::vector<Candidate> candidates;
    size_t tried;
  };
  // Together next, path and at are the search state: next[c] counts the steps of connection c in
  // path, and at is the sum of their sizes. Only take and undoTo change them, which keeps them in
  // step.
  std::vector<size_t> next(count, 0);
  std::vector<Step> path;  // each piece matched, in file order
  std::vector<ChoicePoint> choices;
  std::string_view rest(file);
  size_t at = 0;
  size_t furthest = 0;
  std::string furthestProblem;
  long backtracks = 0;
  const long kBacktrackBudget = 2000000;

  auto take = [&](Candidate candidate) {
    uint32_t c = candidate.connection;
    // The recorded size includes the reopening, so undoTo can subtract exactly what was consumed.
    size_t size = sequences[c].Size(next[c]) +
                  (candidate.reopened ? sequences[c].Reopening(next[c]).size() : 0);
    at += size;
    ++next[c];
    path.push_back({c, static_cast<uint32_t>(size), candidate.reopened});
  };
  auto undoTo = [&](size_t length) {
    while (path.size() > length) {
      --next[path.back().connection];
      at -= path.back().size;
      path.pop_back();
    }
  };
  // Goes back to the last place with an untried choice; false when none is left.
  auto backtrack = [&]() {
    // Each choice point visited costs one unit of the budget, even when it has no candidate left
    // and is popped. This bounds a search that could otherwise grow exponentially.
    while (!choices.empty() && ++backtracks < kBacktrackBudget) {
      ChoicePoint& point = choices.back();
      undoTo(point.pathLength);
      if (++point.tried < point.candidates.size()) {
        take(point.candidates[point.tried]);
        return true;
      }
      choices.pop_back();
    }
    return false;
  };
  auto describe = [&]() {
    std::string problem = "at byte " + std::to_string(at) + " of " + std::to_string(file.size()) +
                          ", no connection's next piece (on its own connection's line): " +
                          Escaped(file.substr(at, 80));
    for (size_t c = 0; c < count; ++c) {
      if (next[c] < sequences[c].Count()) {
        problem += "\n  connection " + std::to_string(c) + " expects piece " +
                   std::to_string(next[c]) + ": " +
                   Escaped(std::string(PieceView(sequences[c], next[c]).substr(0, 80)));
      }
    }
    return problem;
  };

  for (;;) {
    if (at == file.size()) {
      bool all = true;
      for (size_t c = 0; c < count; ++c) all = all && next[c] == sequences[c].Count();
      if (all) break;
    }
    std::vector<std::pair<size_t, Candidate>> fitting;  // (when needed, candidate)
    if (at < file.size()) {
      // -1 matches no connection, so with oneProcess a piece that opens no line can stand at the
      // file's start only after its reopening.
      const int previous = path.empty() ? -1 : static_cast<int>(path.back().connection);
      for (size_t c = 0; c < count; ++c) {
        if (next[c] >= sequences[c].Count()) continue;
        std::string_view piece = PieceView(sequences[c], next[c]);
        const std::string& reopening = sequences[c].Reopening(next[c]);
        // A piece that opens no line goes on the line written last: its
        // own connection's, or one it reopens after another's piece.
        bool opensLine = piece.substr(0, 2) == "\r\n" || !oneProcess;
        // The two forms exclude each other, so a connection adds at most one candidate here. The
        // reopening must be compared before the piece, because compare throws when its start lies
        // past the end of the file.
        if ((opensLine || previous == static_cast<int>(c)) &&
            rest.compare(at, piece.size(), piece) == 0) {
          fitting.push_back({0, {static_cast<uint32_t>(c), false}});
        } else if (!opensLine && previous != static_cast<int>(c) && !reopening.empty() &&
                   rest.compare(at, reopening.size(), reopening) == 0 &&
                   rest.compare(at + reopening.size(), piece.size(), piece) == 0) {
          fitting.push_back({0, {static_cast<uint32_t>(c), true}});
        }
      }
    }
    if (fitting.empty()) {
      // Must run before backtrack, which rewinds the state that describe and path.size() read. On
      // a tie the later dead end replaces the earlier one.
      if (at >= furthest) {
        furthest = at;
        furthestProblem = at == file.size() ? "the file ends with pieces missing" : describe();
        result.piecesFound = path.size();
      }
      if (!backtrack()) break;
      continue;
    }
    // A single fit needs no choice point: if it fails later, undoTo removes it along with the
    // earlier choice that led to it.
    if (fitting.size() > 1) {
      for (auto& f : fitting) {
        uint32_t c = f.second.connection;
        size_t own = nextOwn[c][next[c]];
        // The sort key is at itself when the next piece is the connection's own, otherwise where
        // its next own piece is found further on. With none left or none found it is npos, which
        // sorts last; ties keep connection order.
        f.first = own == next[c] ? at
                  : own < sequences[c].Count()
                      ? rest.find(PieceView(sequences[c], own), at + sequences[c].Size(next[c]))
                      : std::string_view::npos;
      }
      std::stable_sort(fitting.begin(), fitting.end(),
                       [](const auto& x, const auto& y) { return x.first < y.first; });
      // tried starts at 0 because the first candidate is taken just below; backtrack increments it
      // before taking another.
      ChoicePoint point{path.size(), {}, 0};
      for (const auto& f : fitting) point.candidates.push_back(f.second);
      choices.push_back(point);
    }
    take(fitting.front().second);
  }

  if (at == file.size() && path.size() == result.piecesExpected) {
    result.whole = true;
    result.piecesFound = path.size();
    for (const Step& step : path) result.piecesReopened += step.reopened ? 1 : 0;
    return result;
  }
  result.problem = furthestProblem;
  // Here the search ended undecided, so the problem doesn't prove that no interleaving exists.
  if (backtracks >= kBacktrackBudget) result.problem += " (the search gave up)";
  return result;
}
