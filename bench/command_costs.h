#pragma once
// Where a session's time goes, command by command: each request of the
// reference session is timed on its own, traced with its writes, traced
// with its writes answered unmade, and sent straight to the driver.

#include <stdint.h>

#include <vector>

#include "workload_figures.h"

struct CommandCost {
  int32_t command;
  const char* name;
  int perSession;
  double tracedUs;     // microseconds per request, medians over the rounds
  double nullWriteUs;
  double untracedUs;
};

std::vector<CommandCost> MeasureCommandCosts(BenchContext& bench, const Workload& workload,
                                             int rounds);
