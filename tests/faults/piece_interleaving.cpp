#include "faults/piece_interleaving.h"

#include <string.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "support/bytes_match.h"

void PieceSequence::Add(const char* bytes, size_t size) {
  bytes_.append(bytes, size);
  ends_.push_back(static_cast<uint32_t>(bytes_.size()));
}

const char* PieceSequence::Data(size_t index) const {
  return bytes_.data() + (index == 0 ? 0 : ends_[index - 1]);
}

size_t PieceSequence::Size(size_t index) const {
  return ends_[index] - (index == 0 ? 0 : ends_[index - 1]);
}

std::string PieceSequence::Serialised() const {
  std::string stream;
  for (size_t i = 0; i < Count(); ++i) {
    uint32_t size = static_cast<uint32_t>(Size(i));
    stream.append(reinterpret_cast<const char*>(&size), sizeof size);
    stream.append(Data(i), size);
  }
  return stream;
}

bool PieceSequence::Parse(const std::string& stream, PieceSequence* sequence) {
  size_t at = 0;
  while (at < stream.size()) {
    uint32_t size;
    if (stream.size() - at < sizeof size) return false;
    memcpy(&size, stream.data() + at, sizeof size);
    at += sizeof size;
    if (stream.size() - at < size) return false;
    sequence->Add(stream.data() + at, size);
    at += size;
  }
  return true;
}

namespace {

std::string_view PieceView(const PieceSequence& sequence, size_t index) {
  return std::string_view(sequence.Data(index), sequence.Size(index));
}

}  // namespace

InterleavingResult CheckInterleaving(const std::string& file, const std::vector<PieceSequence>& sequences) {
  InterleavingResult result;
  const size_t count = sequences.size();
  for (const PieceSequence& s : sequences) result.piecesExpected += s.Count();

  // Which connections write each piece text; a piece only one connection
  // writes is that connection's own.
  std::unordered_map<std::string_view, uint32_t> writers;
  for (size_t c = 0; c < count; ++c) {
    for (size_t i = 0; i < sequences[c].Count(); ++i) writers[PieceView(sequences[c], i)] |= 1u << c;
  }
  // For each piece, the index of the connection's next piece of its own at
  // or after it (Count() when there is none).
  std::vector<std::vector<uint32_t>> nextOwn(count);
  for (size_t c = 0; c < count; ++c) {
    const PieceSequence& s = sequences[c];
    nextOwn[c].resize(s.Count() + 1);
    nextOwn[c][s.Count()] = static_cast<uint32_t>(s.Count());
    for (size_t i = s.Count(); i-- > 0;) {
      bool own = writers[PieceView(s, i)] == (1u << c);
      nextOwn[c][i] = own ? static_cast<uint32_t>(i) : nextOwn[c][i + 1];
    }
  }

  // A search with backtracking: where several connections' next pieces fit
  // at a place, the one whose own piece is needed soonest is tried first,
  // and the others when that leads nowhere.
  struct ChoicePoint {
    size_t pathLength;
    std::vector<uint32_t> candidates;
    size_t tried;
  };
  std::vector<size_t> next(count, 0);
  std::vector<uint32_t> path;  // the connection of each piece matched, in file order
  std::vector<ChoicePoint> choices;
  std::string_view rest(file);
  size_t at = 0;
  size_t furthest = 0;
  std::string furthestProblem;
  long backtracks = 0;
  const long kBacktrackBudget = 2000000;

  auto take = [&](uint32_t c) {
    at += sequences[c].Size(next[c]);
    ++next[c];
    path.push_back(c);
  };
  auto undoTo = [&](size_t length) {
    while (path.size() > length) {
      uint32_t c = path.back();
      path.pop_back();
      --next[c];
      at -= sequences[c].Size(next[c]);
    }
  };
  // Goes back to the last place with an untried choice; false when none is left.
  auto backtrack = [&]() {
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
                          ", no connection's next piece: " + Escaped(file.substr(at, 80));
    for (size_t c = 0; c < count; ++c) {
      if (next[c] < sequences[c].Count()) {
        problem += "\n  connection " + std::to_string(c) + " expects piece " + std::to_string(next[c]) + ": " +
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
    std::vector<std::pair<size_t, uint32_t>> fitting;  // (when needed, connection)
    if (at < file.size()) {
      for (size_t c = 0; c < count; ++c) {
        if (next[c] >= sequences[c].Count()) continue;
        std::string_view piece = PieceView(sequences[c], next[c]);
        if (rest.compare(at, piece.size(), piece) == 0) fitting.push_back({0, static_cast<uint32_t>(c)});
      }
    }
    if (fitting.empty()) {
      if (at >= furthest) {
        furthest = at;
        furthestProblem = at == file.size() ? "the file ends with pieces missing" : describe();
        result.piecesFound = path.size();
      }
      if (!backtrack()) break;
      continue;
    }
    if (fitting.size() > 1) {
      for (auto& f : fitting) {
        uint32_t c = f.second;
        size_t own = nextOwn[c][next[c]];
        f.first = own == next[c] ? at
                  : own < sequences[c].Count()
                      ? rest.find(PieceView(sequences[c], own), at + sequences[c].Size(next[c]))
                      : std::string_view::npos;
      }
      std::sort(fitting.begin(), fitting.end());
      ChoicePoint point{path.size(), {}, 0};
      for (const auto& f : fitting) point.candidates.push_back(f.second);
      choices.push_back(point);
    }
    take(fitting.front().second);
  }

  if (at == file.size() && path.size() == result.piecesExpected) {
    result.whole = true;
    result.piecesFound = path.size();
    return result;
  }
  result.problem = furthestProblem;
  if (backtracks >= kBacktrackBudget) result.problem += " (the search gave up)";
  return result;
}
