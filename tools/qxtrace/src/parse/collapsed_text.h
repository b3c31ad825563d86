// An error text read line by line: a driver's text may run over several
// lines, each after the error line as the module writes it. Each run of
// blanks (spaces, tabs, line ends, the line breaks between its lines) is
// one space and none stands at its ends, so that error texts that differ
// only in their blanks are one text; it keeps what KeptText keeps (its
// first bytes, its length, a hash of the whole once longer), in bounded
// memory however long the text grows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/kept_text.h"

namespace qxtrace {

struct CollapsedText {
  std::string kept;          // the first kKeptTextBytes bytes
  std::string block;         // the bytes after those, up to a block, not yet hashed
  std::uint64_t length = 0;  // of the whole
  std::uint64_t hash = 0;    // of the blocks after `kept` hashed so far

  void Clear();
  // Adds `line`; after a line break, which is a blank, or as the first.
  void Add(std::string_view line, bool afterBreak);
  // Fills `into` with what a report keeps of the text.
  void KeepInto(KeptText& into) const;
};

}  // namespace qxtrace
