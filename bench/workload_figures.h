#pragma once
// Measures one workload: a counting pass that records the module's file
// calls and its use of the host, then rounds in which the same session is
// played traced, as the floor (the module's writes and its readings of the
// performance counter, replayed without formatting), as the writes alone,
// untraced, traced with writes answered without being made, and with each
// fragment of the trace written on its own.

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "bench_session.h"
#include "file_calls.h"
#include "statistics.h"

struct Workload {
  const char* name;
  const char* title;
  SessionKind kind;
  const char* peerShape;  // the peer's session that does the same work; "" for none
  int level;
  int showBindings;
  int timing;
  int showDbiNames;
  int bufferKiB;  // BUFFER
  int clock;      // CLOCK
};

struct WorkloadFigures {
  Workload workload;
  int requests;
  // Counting pass.
  uint64_t writes;
  uint64_t bytes;
  size_t fragmentWrites;  // writes of the same bytes, one per fragment
  int hostAllocations;    // host allocator calls in one session
  int countLineRequests;  // requests whose count line may allocate
  int heapAllocations;
  int minimumOutstanding;  // host blocks alive after each statement
  int maximumOutstanding;
  int outstandingAfter;      // host blocks alive after the shutdown
  int settingsReads;         // profile reads of one session
  int hostServiceCalls[10];  // by service, in HostServiceNames order
  bool traceMatchesPieces;   // the trace file holds exactly the recorded pieces
  bool replaysMatch;         // the floors write those same bytes
  int forwardedRequests;     // requests that reached the driver in the counting pass
  int clockReadings;         // the module's performance-counter readings in one session
  std::map<std::string, int> systemFormats;  // wvnsprintfA calls of one session, by format
  // Rounds: microseconds per session. The floor replays the writes and the
  // counter readings; the writes-only floor leaves the readings out.
  std::vector<double> traced, floor, writesFloor, untraced, nullWrites, fragmentFloor;
  std::vector<double> floorRatios, writesFloorRatios;  // traced / each floor, round by round
  // What the rounds replay: the recorded calls, and the same bytes with
  // each fragment a write of its own.
  FileCallLog log, fragments;
};

// The names of the host services counted in hostServiceCalls.
extern const char* const kHostServiceNames[10];

struct BenchContext {
  HMODULE module;
  RequestEntry traceEntry;
  RequestEntry driverEntry;
  // Sets (or with 0 clears) the bench driver's observer of its calls.
  void (*setDriverObserver)(void (*)(void));
  std::string tracePath;  // where the module's trace goes
  std::string floorPath;  // where the floor's replay goes
  BenchSession* session;
  // The file calls of the reference session, for the append methods.
  FileCallLog referenceLog;
};

// The counting pass of `workload`; the figures it returns have no rounds yet.
WorkloadFigures CountWorkload(BenchContext& bench, const Workload& workload);

// Plays one round of every kind of session for the workload; `turn` picks
// the kind that goes first. Keeps the timings when `keep` is set.
void TimeWorkloadRound(BenchContext& bench, WorkloadFigures& figures, int turn, bool keep);

// Sets the WIN.INI values that the next trace context reads.
void ApplySettings(const Workload& workload);
