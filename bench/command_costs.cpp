/*
 * Times every request of a session by command, so that a workload's cost can be split between
 * connecting, preparing, fetching and the rest. CommandCosts::Round plays the session three times,
 * each through TimedEntry, and a kept round adds one average per command to each of three lists,
 * from which Results takes medians. TimedEntry receives nothing but the request block, so its
 * target and its tallies reach it through file-level pointers, and one session can be timed at a
 * time.
 */
#include "command_costs.h"

#include <string.h>

#include <map>

#include "host_layout.h"

namespace {

struct Tally {
  double microseconds;
  int requests;
};

RequestEntry timedTarget = 0;
std::map<int32_t, Tally>* tallies = 0;

int32_t __stdcall TimedEntry(void* requestBlock) {
  int32_t command = GetInt(requestBlock, BlockField::Command);
  double begin = NowMicroseconds();
  timedTarget(requestBlock);
  double elapsed = NowMicroseconds() - begin;
  // The lookup comes after the elapsed time is taken, so it isn't charged to the request. A
  // command's first request creates a tally of zeros.
  Tally& tally = (*tallies)[command];
  tally.microseconds += elapsed;
  ++tally.requests;
  return 0;
}

std::map<int32_t, Tally> TimeEachRequest(BenchContext& bench, RequestEntry entry,
                                         SessionKind kind) {
  std::map<int32_t, Tally> result;
  tallies = &result;
  timedTarget = entry;
  DeleteFileA(bench.tracePath.c_str());
  bench.session->Play(&TimedEntry, kind);
  // The tallies point at a local map, so the pointer must not outlive this call.
  tallies = 0;
  return result;
}

const char* CommandName(int32_t command) {
  switch (command) {
    case DBI_COMMIT:
      return "COMMIT";
    case DBI_CONNECT:
      return "CONNECT (first request: context, file, banner)";
    case DBI_DISCONNECT:
      return "DISCONNECT";
    case DBI_EXECUTE:
      return "EXECUTE";
    case DBI_PREPARE:
      return "PREPARE";
    case DBI_DESCRIBE:
      return "DESCRIBE (10 column lines)";
    case DBI_FETCHNEXT:
      return "FETCH NEXT (row of 10 values)";
    case DBI_GET_AFFECTED_ROWS:
      return "GET AFFECTED ROWS (count line)";
    case DBI_SHUTDOWN_INTERFACE:
      return "SHUTDOWN (context ends, file closed)";
    default:
      return "other";
  }
}

}  // namespace

void CommandCosts::Round(BenchContext& bench, bool keep) {
  ApplySettings(workload_);
  std::map<int32_t, Tally> t = TimeEachRequest(bench, bench.traceEntry, workload_.kind);
  FileCalls::SetMode(FileCalls::Mode::NullWrites);
  std::map<int32_t, Tally> n = TimeEachRequest(bench, bench.traceEntry, workload_.kind);
  FileCalls::SetMode(FileCalls::Mode::Direct);
  std::map<int32_t, Tally> u = TimeEachRequest(bench, bench.driverEntry, workload_.kind);
  // A round that isn't kept still plays all three sessions, which lets it serve as a warm-up.
  if (!keep) return;
  for (auto& entry : t) {
    int32_t command = entry.first;
    // Assigned, not added, so the count stays per session over many rounds. The averages are per
    // request: 100 requests taking 250 us together add 2.5.
    counts_[command] = entry.second.requests;
    traced_[command].push_back(entry.second.microseconds / entry.second.requests);
    nullWrites_[command].push_back(n[command].microseconds / n[command].requests);
    untraced_[command].push_back(u[command].microseconds / u[command].requests);
  }
}

std::vector<CommandCost> CommandCosts::Results() const {
  std::vector<CommandCost> costs;
  for (auto& entry : counts_) {
    int32_t command = entry.first;
    costs.push_back({command, CommandName(command), entry.second,
                     SpreadOf(traced_.at(command)).median, SpreadOf(nullWrites_.at(command)).median,
                     SpreadOf(untraced_.at(command)).median});
  }
  return costs;
}
