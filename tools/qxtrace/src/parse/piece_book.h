// What the parser of a piece of a file keeps besides what every parser
// keeps: the line ranges of its connections' heads as it finds them, and
// the guess at each head's end (parse/piece_heads.h). The parser of a
// whole input has none, and its path never looks further than that.
#pragma once

#include <cstdint>

#include "model/model.h"
#include "parse/connection_parse.h"
#include "parse/piece_heads.h"

namespace qxtrace {

struct PieceBook {
  PieceHeads heads;
  bool beforeFirstGroup = true;           // the piece's lines before its first prefixed line
  ConnectionParse* groupOwner = nullptr;  // of the group being read: none after a banner
  bool inHeadRange = false;

  // The lines before the first prefixed one continue what came before the
  // piece: the first range holds them, and the lines before decide them.
  explicit PieceBook(const PieceStart& start);

  // A group of connection `c` starts at the line at `offset`, numbered
  // `line`: `c` owns it. A guessed connection whose
  // head is ready ends its head there, and continues as one of `model`.
  void StartGroup(ConnectionParse& c, std::uint64_t offset, std::uint64_t line, Model& model);
  // The head range being read, if any, ends before the line at `offset`,
  // numbered `line`; `endsGroup` when a group of the piece starts there.
  void EndRange(std::uint64_t offset, std::uint64_t line, bool endsGroup);
  // The piece ends before the line at `offset`, numbered `line`.
  void End(std::uint64_t offset, std::uint64_t line);

 private:
  void EndHead(ConnectionParse& c, Model& model);
};

}  // namespace qxtrace
