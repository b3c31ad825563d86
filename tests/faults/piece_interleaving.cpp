#include "faults/piece_interleaving.h"

#include <string.h>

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

  std::vector<size_t> next(count, 0);
  std::string_view rest(file);
  size_t at = 0;
  while (at < file.size()) {
    size_t chosen = count;
    size_t chosenSize = 0;
    size_t chosenDeadline = 0;
    for (size_t c = 0; c < count; ++c) {
      if (next[c] >= sequences[c].Count()) continue;
      std::string_view piece = PieceView(sequences[c], next[c]);
      if (rest.compare(at, piece.size(), piece) != 0) continue;
      // The longest piece first; among alike ones, the soonest needed.
      size_t deadline = std::string_view::npos;
      size_t own = nextOwn[c][next[c] + 1];
      if (own < sequences[c].Count()) deadline = rest.find(PieceView(sequences[c], own), at + piece.size());
      if (chosen == count || piece.size() > chosenSize ||
          (piece.size() == chosenSize && deadline < chosenDeadline)) {
        chosen = c;
        chosenSize = piece.size();
        chosenDeadline = deadline;
      }
    }
    if (chosen == count) {
      result.problem = "at byte " + std::to_string(at) + " of " + std::to_string(file.size()) +
                       ", no connection's next piece: " + Escaped(file.substr(at, 80));
      for (size_t c = 0; c < count; ++c) {
        if (next[c] < sequences[c].Count()) {
          result.problem += "\n  connection " + std::to_string(c) + " expects piece " + std::to_string(next[c]) +
                            ": " + Escaped(std::string(PieceView(sequences[c], next[c]).substr(0, 80)));
        }
      }
      return result;
    }
    at += chosenSize;
    ++next[chosen];
    ++result.piecesFound;
  }
  for (size_t c = 0; c < count; ++c) {
    if (next[c] < sequences[c].Count()) {
      result.problem = "the file ends, connection " + std::to_string(c) + " is missing " +
                       std::to_string(sequences[c].Count() - next[c]) + " pieces from piece " +
                       std::to_string(next[c]) + " on";
      return result;
    }
  }
  result.whole = true;
  return result;
}
