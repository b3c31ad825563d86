// The benchmark program. Loads QXTRC90.dll the way a host does, plays the
// workloads through TraceMainDispatcher against a driver that answers at
// once, and prints one result line per figure and a final machine-readable
// summary line ("summary {...}").
//
//   qxbench.exe [--rounds N] [--output FOLDER] [--only WORKLOAD | --only pieces]
//   qxbench.exe --rounds N --only repeat-traced|repeat-floor|repeat-writes-floor [--workload NAME]
//   qxbench.exe --append-worker METHOD FILE WRITER PIECES   (used by itself)

#include <windows.h>
#include <psapi.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "append_methods.h"
#include "bench_session.h"
#include "command_costs.h"
#include "figure_lines.h"
#include "file_calls.h"
#include "host_control.h"
#include "import_patch.h"
#include "io_floor.h"
#include "module_pieces.h"
#include "module_hooks.h"
#include "piece_costs.h"
#include "statistics.h"
#include "workload_figures.h"

namespace {

const Workload kWorkloads[] = {
    {"reference", "reference session, default settings", SessionKind::Reference, "reference", 3, 1,
     1, 0, 0, 0},
    {"reference-buffer-64", "reference session, BUFFER 64 (a 64 KiB output buffer)",
     SessionKind::Reference, "reference", 3, 1, 1, 0, 64, 0},
    {"reference-clock", "reference session, CLOCK 1 (clock lines)", SessionKind::Reference,
     "reference", 3, 1, 1, 0, 0, 1},
    {"reference-buffer-64-clock", "reference session, BUFFER 64 and CLOCK 1",
     SessionKind::Reference, "reference", 3, 1, 1, 0, 64, 1},
    {"level-0", "LEVEL 0 (no fetched values, no type numbers)", SessionKind::Reference, "reference",
     0, 1, 1, 0, 0, 0},
    {"bindings-off", "ShowBindings 0 (no column descriptions)", SessionKind::Reference, "reference",
     3, 0, 1, 0, 0, 0},
    {"timing-off", "TIMING 0 (no timing suffix)", SessionKind::Reference, "reference", 3, 1, 0, 0,
     0, 0},
    {"names-on", "ShowDBINames 1 (command-name labels)", SessionKind::Reference, "reference", 3, 1,
     1, 1, 0, 0},
    {"statement-only", "statement-only session (prepare, execute)", SessionKind::StatementOnly,
     "statement-only", 3, 1, 1, 0, 0, 0},
    {"datetimes", "three date-time columns of ten, texts of 25 to 90 bytes", SessionKind::DateTimes,
     "datetimes", 3, 1, 1, 0, 0, 0},
    {"datetimes-buffer-64", "the date-time session, BUFFER 64", SessionKind::DateTimes, "datetimes",
     3, 1, 1, 0, 64, 0},
    {"long-statements", "statement-only session, statements of 6, 20 and 64 KB",
     SessionKind::LongStatements, "", 3, 1, 1, 0, 0, 0},
};

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(0, path, sizeof path);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// The process's committed private memory (its page-file usage).
size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PagefileUsage;
}

// Puts the module's clock imports back on the system's own functions, so
// that timed requests pay for the real clock and nothing else.
void UseSystemClock(HMODULE module) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const char* const names[] = {"QueryPerformanceFrequency", "QueryPerformanceCounter",
                               "GetTickCount", "GetTickCount64",
                               "GetSystemTimeAsFileTime", "FileTimeToLocalFileTime"};
  for (const char* name : names) {
    PatchImport(module, "kernel32.dll", name,
                reinterpret_cast<void*>(GetProcAddress(kernel, name)));
  }
}

RequestEntry EntryOf(HMODULE module, const char* name) {
  return reinterpret_cast<RequestEntry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int RunBenchmark(int rounds, const std::string& outputFolder, const std::string& only,
                 const std::string& repeated) {
  HMODULE module = LoadLibraryA((ProgramFolder() + "QXTRC90.dll").c_str());
  if (module == 0) {
    fprintf(stderr, "qxbench: QXTRC90.dll did not load\n");
    return 1;
  }
  ModuleHooks::Install(module);  // message boxes answered at once, WIN.INI from a table
  UseSystemClock(module);
  if (!FileCalls::Install(module)) {
    fprintf(stderr, "qxbench: QXTRC90.dll imports no WriteFile\n");
    return 1;
  }
  BenchContext bench;
  bench.module = module;
  // The driver is loaded before the module binds it, as the host would
  // have it; the untraced requests go to the same entry.
  HMODULE driver = LoadLibraryA((ProgramFolder() + "QXBEN90.dll").c_str());
  bench.traceEntry = EntryOf(module, "TraceMainDispatcher");
  bench.driverEntry = driver != 0 ? EntryOf(driver, "DriverDispatcher") : 0;
  bench.setDriverObserver = reinterpret_cast<void (*)(void (*)(void))>(
      reinterpret_cast<void*>(GetProcAddress(driver, "BenchDriverSetObserver")));
  if (bench.traceEntry == 0 || bench.driverEntry == 0 || bench.setDriverObserver == 0) {
    fprintf(stderr, "qxbench: no TraceMainDispatcher or no bench driver\n");
    return 1;
  }
  bench.tracePath = outputFolder + "trace.log";
  bench.floorPath = outputFolder + "floor.log";
  QxvmStubReset();
  QxvmStubSetLogging(0);
  QxvmStubSetSetting("database", "DBTraceFile", bench.tracePath.c_str());
  BenchSession session;
  bench.session = &session;

  std::string imports;
  for (const std::string& name : FileCalls::ImportedNames())
    imports += (imports.empty() ? "" : ", ") + name;
  printf("module: QXTRC90.dll imports watched: %s\n", imports.c_str());

  if (only == "pieces") {
    // The module's pieces alone, for a quick look while working on them.
    ModulePieces pieces(driver, reinterpret_cast<DriverDispatcher>(bench.driverEntry));
    for (int round = -1; round < rounds; ++round) pieces.Round(round >= 0);
    for (const ModulePiece& piece : pieces.Results()) {
      printf("module-piece %s: %.1f ns, %.2f writes, %.1f bytes per call\n", piece.key.c_str(),
             piece.nanoseconds, piece.writes, piece.bytes);
    }
    return 0;
  }

  if (only == "repeat-traced" || only == "repeat-floor" || only == "repeat-writes-floor") {
    // One kind of one workload's session (the reference, unless named)
    // played N times over and nothing else, for a sampling profiler to
    // compare the traced session with its floors.
    const Workload* workload = &kWorkloads[0];
    for (const Workload& w : kWorkloads) {
      if (repeated == w.name) workload = &w;
    }
    WorkloadFigures figures = CountWorkload(bench, *workload);
    ApplySettings(*workload);
    for (int round = 0; round < rounds; ++round) {
      if (only == "repeat-traced") {
        DeleteFileA(bench.tracePath.c_str());
        bench.session->Play(bench.traceEntry, workload->kind);
      } else {
        ReplayFileCalls(figures.log, bench.floorPath, only == "repeat-floor");
      }
    }
    printf("repeat: %d %s sessions, %s\n", rounds, workload->name, only.c_str() + 7);
    return 0;
  }

  std::vector<WorkloadFigures> all;
  for (const Workload& workload : kWorkloads) {
    if (!only.empty() && only != workload.name && strcmp(workload.name, "reference") != 0) continue;
    all.push_back(CountWorkload(bench, workload));
  }
  // What the rounds measure besides the workloads (only in a full run):
  // the reference session request by request, the module's pieces in
  // process, single steps, and the ways of appending.
  bool full = only.empty();
  CommandCosts commandCosts(kWorkloads[0]);
  ModulePieces modulePieces(driver, reinterpret_cast<DriverDispatcher>(bench.driverEntry));
  std::vector<PieceCost> pieceNames;
  std::vector<std::vector<double>> pieceSamples;
  const std::string methodPath = outputFolder + "append.log";
  const std::vector<AppendMethod>& methods = AppendMethods();
  std::vector<std::vector<double>> methodSamples(methods.size());

  // Every round goes over everything in turn, so that a slow spell of the
  // machine, which can last seconds, falls on all of it alike. One round
  // first to warm up.
  for (int round = -1; round < rounds; ++round) {
    bool keep = round >= 0;
    for (WorkloadFigures& figures : all) TimeWorkloadRound(bench, figures, round + 1, keep);
    if (!full) continue;
    commandCosts.Round(bench, keep);
    modulePieces.Round(keep);
    std::vector<PieceCost> costs = MeasurePieceCosts();
    if (pieceNames.empty()) {
      pieceNames = costs;
      pieceSamples.resize(costs.size());
    }
    for (size_t i = 0; keep && i < costs.size(); ++i)
      pieceSamples[i].push_back(costs[i].nanoseconds);
    for (size_t i = 0; i < methods.size(); ++i) {
      size_t m = (i + static_cast<size_t>(round + 1)) % methods.size();
      double us = TimeAppendMethod(methods[m], bench.referenceLog, methodPath);
      if (keep) methodSamples[m].push_back(us);
    }
  }
  for (WorkloadFigures& figures : all) {
    PrintWorkload(figures);
    figures.log = figures.fragments = FileCallLog();
  }
  fflush(stdout);
  if (!full) return 0;

  // The reference session's bytes, for the report to count its pieces.
  if (FILE* copy = fopen((outputFolder + "reference-trace.log").c_str(), "wb")) {
    fwrite(bench.referenceLog.pieces.data(), 1, bench.referenceLog.pieces.size(), copy);
    fclose(copy);
  }

  // Where the reference session's time goes.
  std::string commandsJson = "[";
  for (const CommandCost& cost : commandCosts.Results()) {
    printf(
        "command %d %s: %d per session; traced %.3f us, of which writes %.3f, module work %.3f, "
        "driver and host %.3f\n",
        cost.command, cost.name, cost.perSession, cost.tracedUs, cost.tracedUs - cost.nullWriteUs,
        cost.nullWriteUs - cost.untracedUs, cost.untracedUs);
    if (commandsJson.size() > 1) commandsJson += ",";
    commandsJson += "{\"command\":" + Number(cost.command) + ",\"name\":" + Quoted(cost.name) +
                    ",\"per_session\":" + Number(cost.perSession) +
                    ",\"traced_us\":" + Number(cost.tracedUs) +
                    ",\"null_write_us\":" + Number(cost.nullWriteUs) +
                    ",\"untraced_us\":" + Number(cost.untracedUs) + "}";
  }
  commandsJson += "]";
  std::string modulePiecesJson = "[";
  for (const ModulePiece& piece : modulePieces.Results()) {
    printf("module-piece %s: %s: %.1f ns, %.2f writes, %.1f bytes per call\n", piece.key.c_str(),
           piece.name.c_str(), piece.nanoseconds, piece.writes, piece.bytes);
    if (modulePiecesJson.size() > 1) modulePiecesJson += ",";
    modulePiecesJson += "{\"key\":" + Quoted(piece.key) + ",\"name\":" + Quoted(piece.name) +
                        ",\"ns\":" + Number(piece.nanoseconds) +
                        ",\"writes\":" + Number(piece.writes) +
                        ",\"bytes\":" + Number(piece.bytes) + "}";
  }
  modulePiecesJson += "]";
  fflush(stdout);

  // Memory over a long run: many connections, one after the other. The
  // buffered workloads' flusher thread ends first (a second after their
  // last session), so that its end does not fall among the sessions.
  Sleep(1500);
  ApplySettings(kWorkloads[0]);
  HostBalance start;
  QxvmStubGetBalance(&start);
  size_t privateBefore = PrivateBytes();
  const int longRun = 200;
  int maximumOutstanding = 0;
  size_t privateAfterFirst = 0;
  for (int i = 0; i < longRun; ++i) {
    DeleteFileA(bench.tracePath.c_str());
    // The hooks keep every settings read they answer: forgotten before each
    // session, so that their own list does not grow among the figures. The
    // reference workload's settings are the defaults.
    ModuleHooks::ClearProfile();
    session.Play(bench.traceEntry, SessionKind::Reference);
    HostBalance now;
    QxvmStubGetBalance(&now);
    if (now.outstanding - start.outstanding > maximumOutstanding) {
      maximumOutstanding = now.outstanding - start.outstanding;
    }
    if (i == 9) privateAfterFirst = PrivateBytes();
  }
  HostBalance end;
  QxvmStubGetBalance(&end);
  size_t privateAfter = PrivateBytes();
  printf(
      "memory: %d reference sessions in a row: host blocks alive between sessions at most %d, "
      "%d after; bad frees %d, overruns %d; private bytes %zu before, %zu after 10, %zu after %d\n",
      longRun, maximumOutstanding, end.outstanding - start.outstanding,
      end.badFrees - start.badFrees, end.overruns - start.overruns, privateBefore,
      privateAfterFirst, privateAfter, longRun);

  // The ways of appending: timed in the rounds, now raced.
  std::string methodsJson = "[";
  for (size_t m = 0; m < methods.size(); ++m) {
    const AppendMethod& method = methods[m];
    Spread spread = SpreadOf(methodSamples[m]);
    double writes = static_cast<double>(bench.referenceLog.Writes());
    AppendCheck threads = CheckWithThreads(method, methodPath, 4, 3000);
    AppendCheck processes = CheckWithProcesses(method, methodPath, 3, 2000);
    printf(
        "append %s: %s: %.3f us per write (min %.3f, max %.3f); 4 threads x 3000: %s (%d lost or "
        "broken); 3 processes x 2000: %s (%d lost or broken)\n",
        method.name, method.how, spread.median / writes, spread.minimum / writes,
        spread.maximum / writes, threads.Holds() ? "holds" : "BROKEN", threads.lostOrBroken,
        processes.Holds() ? "holds" : "BROKEN", processes.lostOrBroken);
    fflush(stdout);
    if (methodsJson.size() > 1) methodsJson += ",";
    methodsJson += "{\"name\":" + Quoted(method.name) + ",\"how\":" + Quoted(method.how) +
                   ",\"us_per_write\":" + SpreadJson(spread, writes) +
                   ",\"threads_hold\":" + (threads.Holds() ? "true" : "false") +
                   ",\"threads_lost\":" + Number(threads.lostOrBroken) +
                   ",\"processes_hold\":" + (processes.Holds() ? "true" : "false") +
                   ",\"processes_lost\":" + Number(processes.lostOrBroken) + "}";
  }
  methodsJson += "]";

  std::string piecesJson = "[";
  for (size_t i = 0; i < pieceNames.size(); ++i) {
    double ns = SpreadOf(pieceSamples[i]).median;
    printf("piece: %s: %.1f ns\n", pieceNames[i].name.c_str(), ns);
    if (piecesJson.size() > 1) piecesJson += ",";
    piecesJson += "{\"key\":" + Quoted(pieceNames[i].key) +
                  ",\"name\":" + Quoted(pieceNames[i].name) + ",\"ns\":" + Number(ns) + "}";
  }
  piecesJson += "]";

  std::string workloadsJson = "[";
  for (const WorkloadFigures& f : all) {
    if (workloadsJson.size() > 1) workloadsJson += ",";
    workloadsJson += WorkloadJson(f);
  }
  workloadsJson += "]";
  printf(
      "summary {\"rounds\":%d,\"imports\":%s,\"workloads\":%s,\"memory\":{\"sessions\":%d,"
      "\"outstanding_max\":%d,\"outstanding_after\":%d,\"bad_frees\":%d,\"overruns\":%d,"
      "\"private_before\":%zu,\"private_after_10\":%zu,\"private_after\":%zu},"
      "\"append_methods\":%s,\"pieces\":%s,\"commands\":%s,\"module_pieces\":%s}\n",
      rounds, Quoted(imports).c_str(), workloadsJson.c_str(), longRun, maximumOutstanding,
      end.outstanding - start.outstanding, end.badFrees - start.badFrees,
      end.overruns - start.overruns, privateBefore, privateAfterFirst, privateAfter,
      methodsJson.c_str(), piecesJson.c_str(), commandsJson.c_str(), modulePiecesJson.c_str());
  DeleteFileA(methodPath.c_str());
  DeleteFileA(bench.floorPath.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "--append-worker") == 0) {
    return RunAppendWorker(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]));
  }
  int rounds = 31;
  std::string output = ProgramFolder();
  std::string only;      // one workload besides the reference, for a quick look
  std::string repeated;  // the workload of the repeat modes
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--rounds") == 0) rounds = atoi(argv[i + 1]);
    if (strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    if (strcmp(argv[i], "--workload") == 0) repeated = argv[i + 1];
    if (strcmp(argv[i], "--output") == 0) {
      output = argv[i + 1];
      if (!output.empty() && output.back() != '\\' && output.back() != '/') output += "\\";
    }
  }
  if (rounds < 1) rounds = 1;
  return RunBenchmark(rounds, output, only, repeated);
}
