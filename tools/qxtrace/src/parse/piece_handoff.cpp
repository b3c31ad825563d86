#include "parse/piece_handoff.h"

namespace qxtrace {

namespace {

bool SameRequest(const OpenRequest& a, const OpenRequest& b) {
  if (a.open != b.open) return false;
  if (!a.open) return true;  // the rest is set again when one opens
  if (a.title != b.title || a.line != b.line || a.ordinal != b.ordinal || a.timed != b.timed || a.micros != b.micros ||
      a.labelled != b.labelled || a.errorLine != b.errorLine || a.failed != b.failed || a.affected != b.affected ||
      a.arguments != b.arguments) {
    return false;
  }
  if (a.failed && (a.error.code != b.error.code || a.error.hasDbmsCode != b.error.hasDbmsCode ||
                   a.error.dbmsCode != b.error.dbmsCode || a.errorText != b.errorText ||
                   a.errorNumber != b.errorNumber)) {
    return false;
  }
  // Whether it acts on the run only decides the next lines for a request
  // whose bind values follow its text; else it is the run's, joined apart.
  return !(TitleAt(a.title).flags & kInlineBinds) || a.inStatement == b.inStatement;
}

// Everything of a connection that decides how its next lines are read;
// the run (its text and values) and the connection's id are joined apart.
bool SameControl(const ConnectionParse& a, const ConnectionParse& b) {
  return a.fresh == b.fresh && a.ending == b.ending && a.untitledLast == b.untitledLast &&
         a.awaiting == b.awaiting && a.textOpen == b.textOpen && SameRequest(a.request, b.request);
}

// Adds the bind values a piece saw for a carried run to those seen before,
// as one reader would have: the values of the run's first bind request.
}  // namespace

void PieceHandoff::JoinBinds(KeptText& binds, std::uint64_t& bindsLine, std::uint64_t carriedLine,
                             const KeptText& carried) {
  if (carriedLine == 0 || (bindsLine != 0 && bindsLine != carriedLine)) return;
  bindsLine = carriedLine;
  JoinLists(binds, carried);
}

void PieceHandoff::BeginRange(const HeadRange& range) {
  merged_.countLines_ = false;
  // A range that starts the piece follows the lines before it as they are.
  if (!range.atPieceStart) merged_.bannerSeen_ = range.bannerSeen;
}

void PieceHandoff::Replay(const Line& line) { merged_.Feed(line); }

void PieceHandoff::EndRange(const HeadRange& range) {
  if (range.endsGroup) FinishGroup(range.endLine);
}

// What the first line of the next group does for the group before it.
void PieceHandoff::FinishGroup(std::uint64_t nextLine) {
  TraceParser& p = merged_;
  p.closedLine_ = nextLine;
  p.closedStep_ = 0;
  if (p.bannerLines_ > 0) p.ReplayHeldBanner();
  if (p.pendingEmpty_ != nullptr) p.FlushPendingEmpty();
  p.FinishText();
}

PieceHandoff::BetweenLines PieceHandoff::Between(const TraceParser& p) {
  BetweenLines between;
  between.continues = p.continues_;
  between.continuesConnection = p.continuesConnection_;
  between.lastCrlf = p.lastCrlf_;
  between.textConnection = p.textConnection_;
  between.pendingEmpty = p.pendingEmpty_;
  between.pendingEmptyNumber = p.pendingEmptyNumber_;
  between.pendingEmptyOffset = p.pendingEmptyOffset_;
  between.bannerLines = p.bannerLines_;
  for (int i = 0; i < 2; ++i) between.held[i] = p.held_[i];
  between.bannerSeen = p.bannerSeen_;
  return between;
}

void PieceHandoff::SetBetween(const BetweenLines& between) {
  TraceParser& p = merged_;
  p.continues_ = between.continues;
  p.continuesConnection_ = between.continuesConnection;
  p.lastCrlf_ = between.lastCrlf;
  p.textConnection_ = between.textConnection;
  p.pendingEmpty_ = between.pendingEmpty;
  p.pendingEmptyNumber_ = between.pendingEmptyNumber;
  p.pendingEmptyOffset_ = between.pendingEmptyOffset;
  p.bannerLines_ = between.bannerLines;
  for (int i = 0; i < 2; ++i) p.held_[i] = between.held[i];
  p.bannerSeen_ = between.bannerSeen;
  p.lastConnection_ = nullptr;
}

void PieceHandoff::BeginRest() {
  // The rest starts where the first head range, which starts the piece,
  // ended: at the start of a group, with nothing left to finish. The last
  // range, when it runs to the piece's end, left the state at that end.
  afterHeads_ = Between(merged_);
  SetBetween(BetweenLines());
}

void PieceHandoff::EndRest(const TraceParser& piece) {
  if (piece.heads_.endsInHead) SetBetween(afterHeads_);
}

void PieceHandoff::SkipRange(const HeadRange& range) {
  if (range.atPieceStart) return;  // read in its place already
  FinishGroup(range.line);
  // Its first line, a prefixed one, took the banner's turn.
  merged_.bannerSeen_ = false;
  merged_.continues_ = TraceParser::Continues::kNothing;
  merged_.lastConnection_ = nullptr;
}

bool PieceHandoff::GuessesHold(const TraceParser& piece) const {
  if (piece.heads_.overflow) return false;
  for (const HeadEnd& end : piece.heads_.ends) {
    const auto found = merged_.connections_.find(end.address);
    if (found == merged_.connections_.end() || !SameControl(found->second, end.guess)) return false;
  }
  return true;
}

void PieceHandoff::MergePiece(TraceParser& piece, const Model& pieceModel, std::vector<std::uint32_t>& ids,
                              std::vector<std::uint32_t>& statements) {
  TraceParser& p = merged_;
  // What the merged parser knows of each connection the piece carried.
  const std::vector<ConnectionStats>& theirs = pieceModel.Connections();
  std::vector<CarriedLink> links(theirs.size());
  for (std::uint32_t id = 0; id < theirs.size(); ++id) {
    const CarriedConnection* carried = pieceModel.Carried(id);
    if (carried == nullptr) continue;
    const ConnectionParse& known = p.connections_.at(theirs[id].address);
    CarriedLink& link = links[id];
    link.connection = known.connection;
    link.runOpen = known.statementOpen;
    link.requestActs = known.request.inStatement;
    if (carried->runClosed && known.statementOpen) {
      link.text = known.text;
      link.textBytes = known.textBytes;
      link.binds = known.binds;
      std::uint64_t bindsLine = known.bindsLine;
      JoinBinds(link.binds, bindsLine, carried->bindsLine, carried->binds);
    }
  }
  p.model_.MergePiece(pieceModel, links, ids, statements);

  // The piece's state at its end, with the connections' ids of the merged
  // model and the carried parts joined.
  for (auto& entry : piece.connections_) {
    ConnectionParse& w = entry.second;
    if (w.guessing) continue;  // only its head was in the piece: the merged parser read it all
    ConnectionParse& known = p.connections_.at(entry.first);
    ConnectionParse adopted = std::move(w);
    adopted.connection = ids[adopted.connection];
    if (adopted.runCarried) {
      adopted.statementOpen = known.statementOpen;
      adopted.text = std::move(known.text);
      adopted.textBytes = known.textBytes;
      adopted.statementLine = known.statementLine;
      adopted.binds = std::move(known.binds);
      adopted.bindsLine = known.bindsLine;
      if (adopted.statementOpen) {
        JoinBinds(adopted.binds, adopted.bindsLine, adopted.carriedBindsLine, adopted.carriedBinds);
      }
    }
    if (adopted.requestCarried) adopted.request.inStatement = known.request.inStatement;
    adopted.headLines = 0;
    adopted.headReady = false;
    adopted.runCarried = false;
    adopted.requestCarried = false;
    adopted.carriedBindsLine = 0;
    adopted.carriedBinds.Clear();
    known = std::move(adopted);
  }

  // The state between lines: the piece's, unless its last lines were a
  // head, which the merged parser read itself.
  if (!piece.heads_.endsInHead) {
    const auto same = [&p](ConnectionParse* c) { return c == nullptr ? nullptr : &p.connections_.at(c->address); };
    BetweenLines between = Between(piece);
    between.continuesConnection = same(between.continuesConnection);
    between.textConnection = same(between.textConnection);
    between.pendingEmpty = same(between.pendingEmpty);
    SetBetween(between);
  }
  p.lastConnection_ = nullptr;
  p.prefixLength_ = 0;
  p.titleLength_ = 0;
}

}  // namespace qxtrace
