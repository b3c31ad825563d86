#include "parse/piece_book.h"

#include <utility>

namespace qxtrace {

namespace {

// The head ranges a piece keeps; a piece that needs more is read again whole.
constexpr std::size_t kHeadRangeLimit = std::size_t(1) << 16;

}  // namespace

PieceBook::PieceBook(const PieceStart& start) {
  HeadRange range;
  range.offset = start.offset;
  range.line = start.line;
  range.atPieceStart = true;
  heads.ranges.push_back(range);
  inHeadRange = true;
}

void PieceBook::StartGroup(ConnectionParse& c, std::uint64_t offset, std::uint64_t line,
                           Model& model) {
  groupOwner = &c;
  if (c.inPiece.guessing && c.inPiece.headReady) EndHead(c, model);
  if (!c.inPiece.guessing) {
    if (inHeadRange) EndRange(offset, line, true);
    return;
  }
  ++c.inPiece.headLines;
  if (inHeadRange) return;  // the groups of heads next to each other make one range
  if (heads.ranges.size() >= kHeadRangeLimit) {
    heads.overflow = true;
    return;
  }
  HeadRange range;
  range.offset = offset;
  range.line = line;
  heads.ranges.push_back(range);
  inHeadRange = true;
}

void PieceBook::EndRange(std::uint64_t offset, std::uint64_t line, bool endsGroup) {
  if (!inHeadRange) return;
  HeadRange& range = heads.ranges.back();
  range.endOffset = offset;
  range.endLine = line;
  range.endsGroup = endsGroup;
  inHeadRange = false;
}

void PieceBook::EndHead(ConnectionParse& c, Model& model) {
  HeadEnd end;
  end.address = c.address;
  end.guess = c;
  end.guess.text.clear();
  end.guess.binds.Clear();
  heads.ends.push_back(std::move(end));
  // From here on its events are the piece's; the run and the request open
  // now are carried, and what the piece adds to them is kept apart.
  c.inPiece.guessing = false;
  c.connection = model.OnConnectionCarried(c.address);
  c.inPiece.runCarried = true;
  c.statementOpen = true;
  c.text.clear();
  c.textBytes = 0;
  c.binds.Clear();
  c.bindsLine = 0;
  c.inPiece.carriedBindsLine = 0;
  c.inPiece.carriedBinds.Clear();
  c.inPiece.requestCarried = c.request.open;
}

void PieceBook::End(std::uint64_t offset, std::uint64_t line) {
  heads.endsInHead = inHeadRange;
  EndRange(offset, line, false);
}

}  // namespace qxtrace
