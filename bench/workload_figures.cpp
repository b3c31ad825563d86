#include "workload_figures.h"

#include <stdio.h>

#include "byte_text.h"
#include "host_control.h"
#include "io_floor.h"
#include "module_hooks.h"

const char* const kHostServiceNames[10] = {"allocate",           "free",         "heap allocate",
                                           "heap free",          "settings",     "banner texts",
                                           "driver module name", "driver entry", "float to decimal",
                                           "decimal to text"};

namespace {

// In the order of kHostServiceNames: the index of a service here is also its slot in
// hostServiceCalls, so the two lists must change together, along with the loop in CountWorkload
// that runs to 10.
const int kServices[10] = {kHostAllocate,         kHostFree,        kHostHeapAllocate,
                           kHostHeapFree,         kHostReadSetting, kHostBannerTexts,
                           kHostDriverModuleName, kHostDriverEntry, kHostFloatToDecimal,
                           kHostDecimalToText};

HostBalance Balance() {
  HostBalance balance;
  QxvmStubGetBalance(&balance);
  return balance;
}

// Holds the host's absolute counts; CountWorkload takes off the blocks that were alive before the
// session.
struct OutstandingWatch {
  int minimum;
  int maximum;
};

// Called back by Play while the session runs, with the watch as context; the first argument is not
// needed.
void WatchOutstanding(int, void* context) {
  OutstandingWatch* watch = static_cast<OutstandingWatch*>(context);
  int outstanding = Balance().outstanding;
  if (outstanding < watch->minimum) watch->minimum = outstanding;
  if (outstanding > watch->maximum) watch->maximum = outstanding;
}

// An entry receives nothing but the request block, so MarkedEntry finds its target here. It must
// be set before MarkedEntry is played.
RequestEntry markedTarget = 0;

// The module's entry, with the start of every request marked in the record.
int32_t __stdcall MarkedEntry(void* requestBlock) {
  // Marked before forwarding, so that the file calls a request causes follow its mark in the
  // record.
  FileCalls::Mark(FileCall::RequestStart);
  return markedTarget(requestBlock);
}

void MarkDriverCall() { FileCalls::Mark(FileCall::DriverCall); }

double TimeSession(BenchContext& bench, RequestEntry entry, SessionKind kind) {
  // Deleted before the clock starts, so that the removal is not timed and no earlier trace is left
  // in place.
  DeleteFileA(bench.tracePath.c_str());
  double begin = NowMicroseconds();
  bench.session->Play(entry, kind);
  return NowMicroseconds() - begin;
}

// Without readClock the recorded counter readings are left out and the writes alone are timed.
double TimeReplay(const FileCallLog& log, const std::string& path, bool readClock = false) {
  DeleteFileA(path.c_str());
  double begin = NowMicroseconds();
  ReplayFileCalls(log, path, readClock);
  return NowMicroseconds() - begin;
}

}  // namespace

void ApplySettings(const Workload& workload) {
  ModuleHooks::ClearProfile();
  ModuleHooks::SetProfileInt("LEVEL", workload.level);
  ModuleHooks::SetProfileInt("ShowBindings", workload.showBindings);
  ModuleHooks::SetProfileInt("TIMING", workload.timing);
  ModuleHooks::SetProfileInt("ShowDBINames", workload.showDbiNames);
  ModuleHooks::SetProfileInt("BUFFER", workload.bufferKiB);
  ModuleHooks::SetProfileInt("CLOCK", workload.clock);
}

WorkloadFigures CountWorkload(BenchContext& bench, const Workload& workload) {
  WorkloadFigures figures = {};
  figures.workload = workload;
  figures.requests = BenchSession::RequestCount(workload.kind);
  ApplySettings(workload);

  // Counting pass: every file call recorded, every host call logged.
  FileCalls::SetMode(FileCalls::Mode::Record);
  FileCalls::Take();
  FileCalls::TakeFormats();
  FileCalls::ResetCounts();
  QxvmStubClearCalls();
  QxvmStubSetLogging(1);
  DeleteFileA(bench.tracePath.c_str());
  HostBalance before = Balance();
  OutstandingWatch watch = {1 << 30, -1};
  markedTarget = bench.traceEntry;
  bench.setDriverObserver(MarkDriverCall);
  bench.session->Play(&MarkedEntry, workload.kind, WatchOutstanding, &watch);
  bench.setDriverObserver(0);
  HostBalance after = Balance();
  QxvmStubSetLogging(0);
  FileCalls::SetMode(FileCalls::Mode::Direct);
  FileCallLog log = FileCalls::Take();
  figures.systemFormats = FileCalls::TakeFormats();
  for (const FileCall& call : log.calls) {
    figures.forwardedRequests += call.kind == FileCall::DriverCall;
    figures.clockReadings += call.kind == FileCall::ClockReading;
  }

  figures.writes = log.Writes();
  figures.bytes = log.pieces.size();
  std::string traceBytes;
  figures.traceMatchesPieces =
      ReadWholeFile(bench.tracePath, &traceBytes) && traceBytes == log.pieces;
  figures.hostAllocations = after.allocations - before.allocations;
  figures.heapAllocations = after.heapAllocations - before.heapAllocations;
  bool statementsOnly =
      workload.kind == SessionKind::StatementOnly || workload.kind == SessionKind::LongStatements;
  figures.countLineRequests = !statementsOnly ? BenchSession::kStatements : 0;
  figures.minimumOutstanding = watch.minimum - before.outstanding;
  figures.maximumOutstanding = watch.maximum - before.outstanding;
  figures.outstandingAfter = after.outstanding - before.outstanding;
  figures.settingsReads = static_cast<int>(ModuleHooks::ProfileReads().size());
  int calls = QxvmStubCallCount();
  for (int i = 0; i < calls; ++i) {
    HostCall call;
    if (!QxvmStubGetCall(i, &call)) continue;
    for (int s = 0; s < 10; ++s) {
      if (call.service == kServices[s]) ++figures.hostServiceCalls[s];
    }
  }
  QxvmStubClearCalls();

  FileCallLog fragments = SplitIntoFragments(log);
  figures.fragmentWrites = fragments.Writes();
  figures.replaysMatch = true;
  // The floor, the writes alone, and the fragments.
  const FileCallLog* replays[] = {&log, &log, &fragments};
  for (size_t r = 0; r < 3; ++r) {
    ReplayFileCalls(*replays[r], bench.floorPath, r == 0);
    std::string floorBytes;
    figures.replaysMatch = figures.replaysMatch && ReadWholeFile(bench.floorPath, &floorBytes) &&
                           floorBytes == log.pieces;
  }
  if (workload.kind == SessionKind::Reference && workload.level == 3 && workload.showBindings &&
      workload.timing && !workload.showDbiNames && workload.bufferKiB == 0 && workload.clock == 0) {
    bench.referenceLog = log;
  }

  figures.log = log;
  figures.fragments = fragments;
  return figures;
}

void TimeWorkloadRound(BenchContext& bench, WorkloadFigures& figures, int turn, bool keep) {
  // The kinds take turns, starting at a different one each round, so that
  // a slow moment of the machine falls on all of them.
  const Workload& workload = figures.workload;
  // Applied in every round, since another workload may have been played in between.
  ApplySettings(workload);
  double traced = 0, floor = 0, writesFloor = 0, untraced = 0, nullWrites = 0, fragmentFloor = 0;
  for (int kind = 0; kind < 6; ++kind) {
    // With turn 4 the order is 4, 5, 0, 1, 2, 3. Each kind runs once for any turn that is not
    // negative; a negative remainder would match no case and leave a time at 0.
    switch ((kind + turn) % 6) {
      case 0:
        traced = TimeSession(bench, bench.traceEntry, workload.kind);
        break;
      case 1:
        floor = TimeReplay(figures.log, bench.floorPath, true);
        break;
      case 2:
        untraced = TimeSession(bench, bench.driverEntry, workload.kind);
        break;
      case 3:
        // Direct mode comes back straight after this session, so that the kinds after it write for
        // real.
        FileCalls::SetMode(FileCalls::Mode::NullWrites);
        nullWrites = TimeSession(bench, bench.traceEntry, workload.kind);
        FileCalls::SetMode(FileCalls::Mode::Direct);
        break;
      case 4:
        fragmentFloor = TimeReplay(figures.fragments, bench.floorPath);
        break;
      case 5:
        writesFloor = TimeReplay(figures.log, bench.floorPath);
        break;
    }
  }
  // A round that is not kept has still played all six kinds, so it can serve as a warm-up.
  if (!keep) return;
  figures.traced.push_back(traced);
  figures.floor.push_back(floor);
  figures.writesFloor.push_back(writesFloor);
  figures.untraced.push_back(untraced);
  figures.nullWrites.push_back(nullWrites);
  figures.fragmentFloor.push_back(fragmentFloor);
  // Divided within the round, so that a slow spell shared by both sides largely cancels out: 1200
  // over a floor of 1000 gives 1.2.
  figures.floorRatios.push_back(traced / floor);
  figures.writesFloorRatios.push_back(traced / writesFloor);
}
