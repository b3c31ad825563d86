// Two reports set side by side: the statements of two traces matched by
// fingerprint, the changes ranked in total and mean time, calls and rows,
// and the statements that are new or gone. What every diff report shows,
// in the order it shows it; each list has a full tie-break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/figures.h"
#include "report/report_view.h"

namespace qxtrace {

// One input's side of the comparison.
struct DiffSideView {
  std::string input;  // as named on the command line
  std::uint64_t lines = 0;
  std::uint64_t requests = 0;
  std::uint64_t connections = 0;
  std::uint64_t errors = 0;
  std::uint64_t totalMicros = 0;
  std::uint64_t statements = 0;  // distinct fingerprints with a run
};

// A statement of both inputs whose figure changed.
struct StatementChange {
  const StatementView* before = nullptr;
  const StatementView* after = nullptr;
  std::uint64_t beforeValue = 0;  // of the ranked figure
  std::uint64_t afterValue = 0;
  Difference change;  // afterValue - beforeValue
};

// The figures a ranking compares: durations in microseconds.
enum class DiffMeasure { kTotal, kMean, kCount, kRows };
constexpr DiffMeasure kDiffMeasures[] = {DiffMeasure::kTotal, DiffMeasure::kMean,
                                         DiffMeasure::kCount, DiffMeasure::kRows};

struct DiffRanking {
  DiffMeasure measure = DiffMeasure::kTotal;
  std::vector<StatementChange> changes;  // the top N by the size of the change
  std::size_t changed = 0;               // all statements of both whose figure changed
};

struct DiffView {
  ReportView before;  // every statement of each input
  ReportView after;
  DiffSideView beforeSide;
  DiffSideView afterSide;
  std::size_t matched = 0;                  // statements in both inputs
  std::vector<DiffRanking> rankings;        // one for each of kDiffMeasures, in that order
  std::vector<const StatementView*> added;  // only after: the top N by total time
  std::size_t addedCount = 0;
  std::vector<const StatementView*> vanished;  // only before: the top N by total time
  std::size_t vanishedCount = 0;
  // Findings of one input only (matched by what they are about, whatever
  // the connection): the top N of each, in the order of its report.
  std::vector<FindingView> appeared;  // only after
  std::size_t appearedCount = 0;
  std::vector<FindingView> wentAway;  // only before
  std::size_t wentAwayCount = 0;
};

// Compares two reports that list every statement; keeps the top `top` of
// each list. The view keeps the reports, so it owns what it points to.
void BuildDiffView(ReportView before, ReportView after, const std::string& beforeInput,
                   const std::string& afterInput, std::size_t top, DiffView& view);

// Returns a ranked figure of a statement.
std::uint64_t MeasureOf(const StatementView& statement, DiffMeasure measure);
// Returns true when the measure is a duration in microseconds.
bool IsDuration(DiffMeasure measure);
// Returns the name of a measure in the JSON report: "total_ms", "mean_ms", "count", "rows".
const char* MeasureKey(DiffMeasure measure);

}  // namespace qxtrace
