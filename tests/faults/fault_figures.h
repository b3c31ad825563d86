#pragma once
// The figures of the fault and load campaign. Each test writes what it tried
// and what held to a file of its own in the build tree (bin/fault-figures/),
// and write_reliability.sh turns those files into docs/reliability.md. A test
// that does not run to its end leaves no file, and the page says so.

#include <string>
#include <vector>

struct FigureRow {
  std::string area;         // "Allocation faults", "Load", ...
  std::string what;         // the fault or load tried
  long long times = 0;      // how many times (runs, requests, cycles)
  long long linesLost = 0;  // pieces of trace missing or damaged
  long long blocksLeaked = 0;
  long long badFrees = 0;  // frees of unknown or freed blocks, and overruns
  long long crashes = 0;   // processes that ended other than planned
  std::string note;        // "" or a short remark, such as why a part was skipped
};

// Forgets the figures of `name` from an earlier run, so that a test that
// stops early leaves none behind.
void ForgetFigures(const std::string& name);

// Writes the rows as the figures of `name` (one file per name).
void RecordFigures(const std::string& name, const std::vector<FigureRow>& rows);

// The lines of `expected` (split at CR LF) that `actual` does not hold, each
// line counted as often as it occurs: the lines a fault cost the trace.
long long CountLinesLost(const std::string& expected, const std::string& actual);
