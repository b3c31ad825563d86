#pragma once
// The load tests' trace read line by line, apart from the pieces that made
// it: every line belongs to one connection and holds only what that
// connection wrote. The requests are the load tests' own, traced with
// labels on and with a clock that gives each connection timings no other
// connection's read.

#include <stdint.h>

#include <string>
#include <vector>

// One connection of a load test: its line prefix "(%x): " and the number
// of its clock, which makes each of its timed requests take 1000 + number
// microseconds.
struct LoadConnection {
  std::string prefix;
  int clockNumber;
};

// The start of the line that the module reopens for the output of
// `command` after its driver call, on the connection with `prefix`: CR LF,
// the prefix, the request's heading and colon, and the label.
std::string ReopenedLineStart(const std::string& prefix, int32_t command);

struct LineCheck {
  bool whole = false;
  size_t lines = 0;     // lines read
  std::string problem;  // the first line that breaks a rule, and the rule
};

// Reads `trace` line by line. Each line must belong to one of `connections`
// (its prefix's; a line without one, the error and parameter lines, to the
// connection of the line above it) and hold only that connection's: at most
// one timing, the connection's own; a label, if any, of the request that
// the connection has under way; the tags ("c<n>r") of its own texts. A
// line of nothing but a prefix must be followed by its error line.
LineCheck CheckLines(const std::string& trace, const std::vector<LoadConnection>& connections);
