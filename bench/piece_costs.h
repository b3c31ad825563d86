#pragma once
// Costs of the small steps a traced request is made of, each timed alone in
// a loop: the write lock, the clock, and the formatting of the pieces the
// module formats on every line, next to cheaper ways of getting the same
// bytes.

#include <string>
#include <vector>

struct PieceCost {
  std::string key;  // short and stable, for the report
  std::string name;
  double nanoseconds;  // per call, in one loop
};

// Times every step once; called once per round.
std::vector<PieceCost> MeasurePieceCosts();
