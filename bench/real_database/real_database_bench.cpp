// qxrealbench: what the trace costs a session against a real database. The
// same workload of the reference session's shape (a connection, many
// prepares, describes, fetches of rows of ten columns of several types,
// updates with bound values, commits) goes through the ODBC driver to a
// SQLite file, untraced (straight to the driver) and traced (through the
// module, LEVEL 3 and every setting on), the two taking turns in one run.
//
//   qxrealbench --database FILE --trace FILE [--rounds N] [--calls-only]
//   qxrealbench --connect TEXT --trace FILE [--rounds N] [--calls-only]
//
// --connect names another database by the whole connect string, such as a
// data source of a database server that holds the same table.
// FILE holds the table ORDER_LINES of the reference session's 20 order
// lines, made by the native peer of the main benchmark (`odbc_session
// setup`). --calls-only plays one untraced session and nothing else, so
// that the ODBC calls it makes can be compared with the native peer's.

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "host_control.h"
#include "host_layout.h"
#include "host_requests.h"
#include "import_patch.h"
#include "module_hooks.h"
#include "statistics.h"

namespace {

enum { kStatements = 100, kRows = 20 };

const char kQuery[] =
    "SELECT ORDER_ID, CUSTOMER, STATUS, QUANTITY, UNIT_PRICE, ORDERED_AT, NOTE, TOTAL, "
    "LINE_NO, SHIPPED_AT FROM ORDER_LINES WHERE ORDER_ID BETWEEN 1000 AND 1019";
const char kUpdate[] = "UPDATE ORDER_LINES SET STATUS = ? WHERE ORDER_ID = ?";

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(0, path, sizeof path);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

RequestEntry EntryOf(HMODULE module, const char* name) {
  return reinterpret_cast<RequestEntry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool Check(int32_t returnCode, HostRequests& host, const char* what) {
  if (returnCode == 0) return true;
  fprintf(stderr, "qxrealbench: %s failed with %ld: %.254s\n", what, static_cast<long>(returnCode),
          reinterpret_cast<const char*>(host.Block()));
  return false;
}

// One session; returns its microseconds, or a negative number on failure.
double Session(RequestEntry entry, const char* dbmsName, const std::string& connectString) {
  static const char* const kStatus[] = {"PACKED", "OPEN"};
  HostRequests host(dbmsName, connectString);
  double begin = NowMicroseconds();
  if (!Check(host.Send(entry, DBI_CONNECT), host, "connect")) return -1;
  for (int s = 0; s < kStatements; ++s) {
    host.SetStatement(kQuery);
    host.Send(entry, DBI_PREPARE);
    host.Send(entry, DBI_DESCRIBE);
    for (int r = 0; r < kRows; ++r) {
      if (!Check(host.Send(entry, DBI_FETCHNEXT), host, "fetch")) return -1;
    }
    host.Send(entry, DBI_GET_AFFECTED_ROWS);
    host.SetStatement(kUpdate);
    host.Send(entry, DBI_PREPARE_FOR_INPUT_PARMS);
    host.SetTextAndNumberBinds(kStatus[s % 2], 1000 + s % kRows);
    host.Send(entry, DBI_BIND_FOR_INPUT_PARMS);
    if (!Check(host.Send(entry, DBI_EXEC_FOR_INPUT_PARMS), host, "update")) return -1;
    host.Send(entry, DBI_GET_AFFECTED_ROWS);
    if (!Check(host.Send(entry, DBI_COMMIT), host, "commit")) return -1;
  }
  host.Send(entry, DBI_DISCONNECT);
  host.Send(entry, DBI_SHUTDOWN_INTERFACE);
  return NowMicroseconds() - begin;
}

// The module's writes answered as done without writing, and counted: the
// traced session then costs the module's own work alone.
typedef BOOL(WINAPI* WriteFileFunction)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
long long writeCalls = 0, writeBytes = 0;

BOOL WINAPI UnmadeWriteFile(HANDLE, LPCVOID, DWORD count, LPDWORD written, LPOVERLAPPED) {
  ++writeCalls;
  writeBytes += count;
  if (written != 0) *written = count;
  return TRUE;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main(int argc, char** argv) {
  std::string database, connectString, tracePath;
  int rounds = 15;
  bool callsOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--database" && i + 1 < argc)
      database = argv[++i];
    else if (arg == "--connect" && i + 1 < argc)
      connectString = argv[++i];
    else if (arg == "--trace" && i + 1 < argc)
      tracePath = argv[++i];
    else if (arg == "--rounds" && i + 1 < argc)
      rounds = atoi(argv[++i]);
    else if (arg == "--calls-only")
      callsOnly = true;
    else
      database.clear(), connectString.clear(), i = argc;
  }
  if (database.empty() == connectString.empty() || (tracePath.empty() && !callsOnly) ||
      rounds < 1) {
    fprintf(stderr,
            "usage: qxrealbench --database FILE | --connect TEXT --trace FILE [--rounds N] "
            "[--calls-only]\n");
    return 2;
  }
  if (connectString.empty()) connectString = "DRIVER=QxTrace SQLite3;Database=" + database;
  std::string folder = ProgramFolder();
  HMODULE host = LoadLibraryA((folder + "QXVM90.dll").c_str());
  HMODULE module = LoadLibraryA((folder + "QXTRC90.dll").c_str());
  HMODULE driverModule = LoadLibraryA((folder + "QXODB90.dll").c_str());
  RequestEntry traced = module != 0 ? EntryOf(module, "TraceMainDispatcher") : 0;
  RequestEntry driver = driverModule != 0 ? EntryOf(driverModule, "DriverDispatcher") : 0;
  if (host == 0 || traced == 0 || driver == 0) {
    fprintf(stderr, "qxrealbench: QXVM90.dll, QXTRC90.dll or QXODB90.dll did not load\n");
    return 3;
  }
  // Message boxes answered at once and the settings from a table; the
  // clock stays the system's own.
  ModuleHooks::Install(module);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  for (const char* name :
       {"QueryPerformanceFrequency", "QueryPerformanceCounter", "GetTickCount"}) {
    PatchImport(module, "kernel32.dll", name,
                reinterpret_cast<void*>(GetProcAddress(kernel, name)));
  }
  for (const char* key : {"LEVEL", "ShowBindings", "TIMING", "ShowDBINames"}) {
    ModuleHooks::SetProfileInt(key, strcmp(key, "LEVEL") == 0 ? 3 : 1);
  }
  QxvmStubSetLogging(0);
  QxvmStubSetSetting("database", "DBTraceFile", tracePath.c_str());

  if (callsOnly) return Session(driver, "ODBC", connectString) < 0 ? 1 : 0;

  // A first session of each kind warms the caches and is left out.
  Session(driver, "ODBC", connectString);
  Session(traced, "TRACE ODBC", connectString);
  WriteFileFunction realWriteFile = reinterpret_cast<WriteFileFunction>(
      PatchImport(module, "kernel32.dll", "WriteFile", reinterpret_cast<void*>(&UnmadeWriteFile)));
  PatchImport(module, "kernel32.dll", "WriteFile", reinterpret_cast<void*>(realWriteFile));
  if (realWriteFile == 0) {
    fprintf(stderr, "qxrealbench: QXTRC90.dll imports no WriteFile\n");
    return 3;
  }

  // Four kinds a round: untraced, traced, traced with the writes unmade,
  // and traced into a 64 KiB buffer (BUFFER 64); which goes first turns
  // round by round, so that a slow spell of the machine falls on all of
  // them alike.
  enum { kUntraced, kTraced, kUnmade, kBuffered, kKinds };
  std::vector<double> times[kKinds], overheads, ownWork, bufferedOverheads;
  long long traceBytes = 0, bufferedTraceBytes = 0;
  for (int round = 0; round < rounds; ++round) {
    double time[kKinds] = {0, 0, 0, 0};
    for (int turn = 0; turn < kKinds; ++turn) {
      int kind = (round + turn) % kKinds;
      if (kind == kUntraced) {
        time[kind] = Session(driver, "ODBC", connectString);
        continue;
      }
      DeleteFileA(tracePath.c_str());
      if (kind == kUnmade) {
        writeCalls = writeBytes = 0;
        PatchImport(module, "kernel32.dll", "WriteFile", reinterpret_cast<void*>(&UnmadeWriteFile));
      }
      if (kind == kBuffered) ModuleHooks::SetProfileInt("BUFFER", 64);
      time[kind] = Session(traced, "TRACE ODBC", connectString);
      ModuleHooks::SetProfileInt("BUFFER", 0);
      if (kind == kUnmade) {
        PatchImport(module, "kernel32.dll", "WriteFile", reinterpret_cast<void*>(realWriteFile));
      } else if (kind == kBuffered) {
        bufferedTraceBytes = FileSize(tracePath);
      } else {
        traceBytes = FileSize(tracePath);
      }
    }
    for (int kind = 0; kind < kKinds; ++kind) {
      if (time[kind] < 0) return 1;
      times[kind].push_back(time[kind]);
    }
    overheads.push_back(time[kTraced] / time[kUntraced] - 1);
    ownWork.push_back(time[kUnmade] / time[kUntraced] - 1);
    bufferedOverheads.push_back(time[kBuffered] / time[kUntraced] - 1);
    printf(
        "round %d untraced_us=%.1f traced_us=%.1f unmade_us=%.1f buffered_us=%.1f "
        "trace_bytes=%lld buffered_trace_bytes=%lld\n",
        round, time[kUntraced], time[kTraced], time[kUnmade], time[kBuffered], traceBytes,
        bufferedTraceBytes);
  }

  Spread overhead = SpreadOf(overheads), own = SpreadOf(ownWork);
  Spread buffered = SpreadOf(bufferedOverheads);
  printf(
      "buffered buffered_us=%.1f overhead_percent=%.2f overhead_min_percent=%.2f "
      "overhead_max_percent=%.2f trace_bytes=%lld\n",
      SpreadOf(times[kBuffered]).median, buffered.median * 100, buffered.minimum * 100,
      buffered.maximum * 100, bufferedTraceBytes);
  printf(
      "profile writes=%lld write_bytes=%lld own_work_percent=%.2f own_work_min_percent=%.2f "
      "own_work_max_percent=%.2f\n",
      writeCalls, writeBytes, own.median * 100, own.minimum * 100, own.maximum * 100);
  printf(
      "summary rounds=%d requests=%d untraced_us=%.1f traced_us=%.1f unmade_us=%.1f "
      "overhead_percent=%.2f overhead_min_percent=%.2f overhead_max_percent=%.2f "
      "trace_bytes=%lld\n",
      rounds, 1 + kStatements * (2 + kRows + 1 + 4 + 1) + 2, SpreadOf(times[kUntraced]).median,
      SpreadOf(times[kTraced]).median, SpreadOf(times[kUnmade]).median, overhead.median * 100,
      overhead.minimum * 100, overhead.maximum * 100, traceBytes);
  return 0;
}
