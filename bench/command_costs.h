#pragma once
// Where a session's time goes, command by command: each request of the
// reference session is timed on its own, traced with its writes, traced
// with its writes answered unmade, and sent straight to the driver. One
// round at a time, so that the rounds can share the machine's slow spells
// with the other measurements.

#include <stdint.h>

#include <map>
#include <vector>

#include "workload_figures.h"

struct CommandCost {
  int32_t command;
  const char* name;
  int perSession;
  double tracedUs;  // microseconds per request, medians over the rounds
  double nullWriteUs;
  double untracedUs;
};

class CommandCosts {
 public:
  explicit CommandCosts(const Workload& workload) : workload_(workload) {}

  // Plays the three kinds of session once; keeps the timings when `keep`.
  void Round(BenchContext& bench, bool keep);

  std::vector<CommandCost> Results() const;

 private:
  Workload workload_;
  std::map<int32_t, std::vector<double>> traced_, nullWrites_, untraced_;
  std::map<int32_t, int> counts_;
};
