/*
 * Matches the statements of two reports by identity and works out what changed, what is new and
 * what is gone. BuildDiffView moves both reports into the view, indexes and pairs their
 * statements, and sorts one ranking a measure from the pairs; OnlyIn and FindingsOnlyIn then
 * collect what has no partner. The view points into its own reports, so pointers are taken only
 * after the move. From then on the statement vectors must not change, and a copy of the view would
 * still point into the one it was copied from.
 */
#include "report/diff_view.h"

#include <algorithm>
#include <fmt/format.h>
#include <unordered_map>

#include "report/figures.h"

namespace qxtrace {

namespace {

DiffSideView SideOf(const ReportView& view, const std::string& input) {
  DiffSideView side;
  side.input = input;
  side.lines = view.summary.input.lines;
  side.requests = view.summary.requests;
  side.connections = view.summary.connections;
  side.errors = view.summary.errors;
  side.totalMicros = view.summary.totalMicros;
  side.statements = view.statementCount;
  return side;
}

// The statements of one input only, by total time, then calls, then text:
// the order of the report's own list, which they come in. Statements are
// the same by their fingerprints' bytes: two that decode to the same
// characters (bytes invalid in the code page) are two.
std::vector<const StatementView*> OnlyIn(
    const ReportView& view, const std::unordered_map<std::string, const StatementView*>& other,
    std::size_t top, std::size_t& count) {
  std::vector<const StatementView*> only;
  count = 0;
  for (const StatementView& statement : view.statements) {
    if (other.count(statement.identity) != 0) continue;
    // Counting goes on after the list is full, so that a report can say "the top 20 of 35".
    ++count;
    // The loop variable has to be a reference: the address kept is that of the element in the
    // report, not of a copy.
    if (only.size() < top) only.push_back(&statement);
  }
  return only;
}

// Returns copies, unlike OnlyIn, in the order of the view's own findings. The map serves as a set
// of the other side's identities; a finding that occurs twice on this side is counted twice.
std::vector<FindingView> FindingsOnlyIn(const ReportView& view, const ReportView& other,
                                        std::size_t top, std::size_t& count) {
  std::unordered_map<std::string, bool> there;
  for (const FindingView& finding : other.findings) there.emplace(finding.identity, true);
  std::vector<FindingView> only;
  count = 0;
  for (const FindingView& finding : view.findings) {
    if (there.count(finding.identity) != 0) continue;
    ++count;
    if (only.size() < top) only.push_back(finding);
  }
  return only;
}

}  // namespace

std::uint64_t MeasureOf(const StatementView& statement, DiffMeasure measure) {
  switch (measure) {
    case DiffMeasure::kTotal:
      return statement.figures.totalMicros;
    case DiffMeasure::kMean:
      return statement.meanMicros;
    case DiffMeasure::kCount:
      return statement.figures.count;
    case DiffMeasure::kRows:
      return statement.figures.rows;
  }
  // Reached only by a value outside the enum. Without a default case, compilers can warn when a
  // new measure is not handled above.
  return 0;
}

bool IsDuration(DiffMeasure measure) {
  return measure == DiffMeasure::kTotal || measure == DiffMeasure::kMean;
}

const char* MeasureKey(DiffMeasure measure) {
  switch (measure) {
    case DiffMeasure::kTotal:
      return "total_ms";
    case DiffMeasure::kMean:
      return "mean_ms";
    case DiffMeasure::kCount:
      return "count";
    case DiffMeasure::kRows:
      return "rows";
  }
  return "";
}

void BuildDiffView(ReportView before, ReportView after, const std::string& beforeInput,
                   const std::string& afterInput, std::size_t top, DiffView& view) {
  view.before = std::move(before);
  view.after = std::move(after);
  view.beforeSide = SideOf(view.before, beforeInput);
  view.afterSide = SideOf(view.after, afterInput);

  std::unordered_map<std::string, const StatementView*> beforeByBytes;
  std::unordered_map<std::string, const StatementView*> afterByBytes;
  // emplace does not replace an entry, so the first of several statements with one identity would
  // stay.
  for (const StatementView& s : view.before.statements) beforeByBytes.emplace(s.identity, &s);
  for (const StatementView& s : view.after.statements) afterByBytes.emplace(s.identity, &s);

  // Pairs in the order of the later report, so that the rankings' full
  // tie-break (the text) is all that orders equal changes.
  std::vector<std::pair<const StatementView*, const StatementView*>> pairs;
  for (const StatementView& s : view.after.statements) {
    const auto found = beforeByBytes.find(s.identity);
    if (found != beforeByBytes.end()) pairs.emplace_back(found->second, &s);
  }
  view.matched = pairs.size();

  // Rankings are appended below, so a view that is used again has to start empty; the other lists
  // are assigned whole.
  view.rankings.clear();
  for (const DiffMeasure measure : kDiffMeasures) {
    DiffRanking ranking;
    ranking.measure = measure;
    for (const auto& pair : pairs) {
      StatementChange change;
      change.before = pair.first;
      change.after = pair.second;
      change.beforeValue = MeasureOf(*pair.first, measure);
      change.afterValue = MeasureOf(*pair.second, measure);
      change.change = DifferenceOf(change.beforeValue, change.afterValue);
      // A statement that did not change in this measure still counts as matched and may stand in
      // another ranking.
      if (change.change.size != 0) ranking.changes.push_back(change);
    }
    // The largest change first, a slowdown before a speed-up of the same size.
    std::sort(ranking.changes.begin(), ranking.changes.end(),
              [](const StatementChange& a, const StatementChange& b) {
                // Changes of -500, +200 and +500 come out as +500, -500, +200. Identity decides
                // last, for two texts that read the same but differ in bytes, so the result does
                // not depend on std::sort, which is not stable.
                if (a.change.size != b.change.size) return a.change.size > b.change.size;
                if (a.change.negative != b.change.negative) return !a.change.negative;
                if (a.after->fingerprint != b.after->fingerprint)
                  return a.after->fingerprint < b.after->fingerprint;
                return a.after->identity < b.after->identity;
              });
    // Taken before the cut: with 35 changes and a top of 20, `changed` stays 35.
    ranking.changed = ranking.changes.size();
    if (ranking.changes.size() > top) ranking.changes.resize(top);
    view.rankings.push_back(std::move(ranking));
  }
  // Each side is looked up in the other side's index; swapping the maps would leave both lists
  // empty.
  view.added = OnlyIn(view.after, beforeByBytes, top, view.addedCount);
  view.vanished = OnlyIn(view.before, afterByBytes, top, view.vanishedCount);
  view.appeared = FindingsOnlyIn(view.after, view.before, top, view.appearedCount);
  view.wentAway = FindingsOnlyIn(view.before, view.after, top, view.wentAwayCount);
}

}  // namespace qxtrace
