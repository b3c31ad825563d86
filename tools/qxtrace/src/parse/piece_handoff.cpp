#include "parse/piece_handoff.h"

#include <utility>

namespace qxtrace {

namespace {

bool SameRequest(const OpenRequest& a, const OpenRequest& b) {
  if (a.open != b.open) return false;
  if (!a.open) return true;  // the rest is set again when one opens
  if (a.Facts() != b.Facts() || (a.failed && a.Failure() != b.Failure())) return false;
  // Whether it acts on the run only decides the next lines for a request
  // whose bind values follow its text; else it is the run's, joined apart.
  return !(TitleAt(a.title).flags & kInlineBinds) || a.inStatement == b.inStatement;
}

bool SameControl(const ConnectionParse& a, const ConnectionParse& b) {
  return a.LineControl() == b.LineControl() && SameRequest(a.request, b.request);
}

}  // namespace

void PieceHandoff::JoinBinds(KeptText& binds, std::uint64_t& bindsLine, std::uint64_t carriedLine,
                             const KeptText& carried) {
  if (carriedLine == 0 || (bindsLine != 0 && bindsLine != carriedLine)) return;
  bindsLine = carriedLine;
  JoinLists(binds, carried);
}

void PieceHandoff::BeginRange(const HeadRange&) { merged_.StopCountingLines(); }

void PieceHandoff::EndRange(const HeadRange& range) {
  if (range.endsGroup) merged_.FinishGroup(range.endLine);
}

void PieceHandoff::BeginRest() {
  // The rest starts where the first head range, which starts the piece,
  // ended: at the start of a group, with nothing left to finish. The last
  // range, when it runs to the piece's end, left the state at that end.
  afterHeads_ = merged_.Between();
  merged_.SetBetween(BetweenLines());
}

void PieceHandoff::EndRest(const TraceParser& piece) {
  if (piece.Heads().endsInHead) merged_.SetBetween(afterHeads_);
}

void PieceHandoff::SkipRange(const HeadRange& range) {
  if (range.atPieceStart) return;  // read in its place already
  merged_.FinishGroup(range.line);
  // Its first line is a prefixed one: the lines before it continue nothing.
  BetweenLines between = merged_.Between();
  between.continues = Continues::kNothing;
  merged_.SetBetween(between);
}

bool PieceHandoff::GuessesHold(const TraceParser& piece) const {
  if (piece.Heads().overflow) return false;
  const ConnectionParses& known = merged_.Connections();
  for (const HeadEnd& end : piece.Heads().ends) {
    const auto found = known.find(end.address);
    if (found == known.end() || !SameControl(found->second, end.guess)) return false;
  }
  return true;
}

void PieceHandoff::MergePiece(TraceParser& piece, const Model& pieceModel,
                              std::vector<std::uint32_t>& ids,
                              std::vector<std::uint32_t>& statements) {
  ConnectionParses& connections = merged_.Connections();
  // What the merged parser knows of each connection the piece carried.
  const std::vector<ConnectionStats>& theirs = pieceModel.Connections();
  std::vector<CarriedLink> links(theirs.size());
  for (std::uint32_t id = 0; id < theirs.size(); ++id) {
    const CarriedConnection* carried = pieceModel.Carried(id);
    if (carried == nullptr) continue;
    const ConnectionParse& known = connections.at(theirs[id].address);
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
  model_.MergePiece(pieceModel, links, ids, statements);

  // The piece's state at its end, with the connections' ids of the merged
  // model and the carried parts joined.
  for (auto& entry : piece.Connections()) {
    ConnectionParse& w = entry.second;
    if (w.inPiece.guessing)
      continue;  // only its head was in the piece: the merged parser read it all
    ConnectionParse& known = connections.at(entry.first);
    ConnectionParse adopted = std::move(w);
    adopted.connection = ids[adopted.connection];
    if (adopted.inPiece.runCarried) {
      adopted.statementOpen = known.statementOpen;
      adopted.text = std::move(known.text);
      adopted.textBytes = known.textBytes;
      adopted.statementLine = known.statementLine;
      adopted.binds = std::move(known.binds);
      adopted.bindsLine = known.bindsLine;
      if (adopted.statementOpen) {
        JoinBinds(adopted.binds, adopted.bindsLine, adopted.inPiece.carriedBindsLine,
                  adopted.inPiece.carriedBinds);
      }
    }
    if (adopted.inPiece.requestCarried) adopted.request.inStatement = known.request.inStatement;
    adopted.inPiece = ConnectionInPiece();
    known = std::move(adopted);
  }

  // The state between lines: the piece's, unless its last lines were a
  // head, which the merged parser read itself.
  if (!piece.Heads().endsInHead) {
    BetweenLines between = piece.Between();
    between.PointInto(connections);
    merged_.SetBetween(between);
  }
  merged_.ForgetLatestLine();
}

}  // namespace qxtrace
