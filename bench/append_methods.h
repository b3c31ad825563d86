#pragma once
// Ways of keeping the trace file's promise: every piece whole, in order,
// after what the file held, while several connections (threads of one
// process, or processes) append to the same file through handles of their
// own. Each is timed on the module's real pieces and checked by writers
// that race each other.

#include <windows.h>

#include <string>
#include <vector>

#include "file_calls.h"

struct AppendMethod {
  const char* name;
  const char* how;
  HANDLE (*open)(const char* path);
  BOOL (*write)(HANDLE file, const char* bytes, DWORD length);
};

// All the methods, the module's present one first among equals.
const std::vector<AppendMethod>& AppendMethods();
const AppendMethod* FindAppendMethod(const std::string& name);

// Writes the pieces of `log` (its writes only) to a fresh file at `path`
// through `method`: open, every piece, close. Returns the microseconds taken.
double TimeAppendMethod(const AppendMethod& method, const FileCallLog& log,
                        const std::string& path);

struct AppendCheck {
  int writers;
  int piecesPerWriter;
  int wholePieces;   // pieces found intact, in their writer's order
  int lostOrBroken;  // pieces missing, cut or overwritten
  bool headerKept;   // what the file held before is still at its start
  bool Holds() const { return headerKept && lostOrBroken == 0; }
};

// Races `writers` threads, each with its own handle, appending
// `pieces` tagged pieces to the file at `path`, then checks the file.
AppendCheck CheckWithThreads(const AppendMethod& method, const std::string& path, int writers,
                             int pieces);

// The same with `writers` processes (this program started again with
// --append-worker).
AppendCheck CheckWithProcesses(const AppendMethod& method, const std::string& path, int writers,
                               int pieces);

// The child's side of CheckWithProcesses. Returns the process exit code.
int RunAppendWorker(const std::string& methodName, const std::string& path, int writer, int pieces);
