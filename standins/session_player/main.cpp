// qxplay: plays a session file through the trace module against the sample
// driver, the way a host application would, and optionally checks the trace
// it leaves. Usage and the session format are in README.md beside this file.

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "block_results.h"
#include "byte_text.h"
#include "connection_blocks.h"
#include "dbi_names.h"
#include "host_layout.h"
#include "host_records.h"
#include "module_hooks.h"
#include "session_file.h"
#include "stand_ins.h"
#include "trace_compare.h"

namespace {

enum ExitCode { kPlayed = 0, kTraceDiffers = 1, kBadUsage = 2, kCannotLoad = 3 };

const char kUsage[] =
    "usage: qxplay [--trace FILE] [--block-address HEX] [--fixed-clock] [--set KEY=VALUE]...\n"
    "              [--ignore-win-ini] [--echo] [--results FILE] [--untraced]\n"
    "              [--expect FILE] SESSION\n"
    "       qxplay --compare EXPECTED ACTUAL\n";

struct Options {
  std::string tracePath;
  bool fixedAddress = false;
  uintptr_t blockAddress = 0;
  bool fixedClock = false;
  std::vector<std::pair<std::string, int>> settings;
  bool ignoreWinIni = false;
  bool echo = false;
  std::string resultsPath;
  bool untraced = false;
  std::string expectedPath;
  std::string sessionPath;
  std::string compareExpected, compareActual;
};

int Usage(const std::string& problem) {
  fprintf(stderr, "qxplay: %s\n%s", problem.c_str(), kUsage);
  return kBadUsage;
}

// The module reads its four settings by these names; a session may write
// them in any case, as WIN.INI allows.
std::string ProfileKey(const std::string& key) {
  for (const char* known : {"LEVEL", "ShowBindings", "TIMING", "ShowDBINames"}) {
    if (_stricmp(known, key.c_str()) == 0) return known;
  }
  return key;
}

bool ReadOptions(int argc, char** argv, Options* options, std::string* problem) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasNext = i + 1 < argc;
    if (arg == "--trace" && hasNext) {
      options->tracePath = argv[++i];
    } else if (arg == "--block-address" && hasNext) {
      char* end = 0;
      unsigned long address = strtoul(argv[++i], &end, 16);
      if (*end != 0 || address == 0) {
        *problem = "--block-address takes a hexadecimal address";
        return false;
      }
      options->fixedAddress = true;
      options->blockAddress = address;
    } else if (arg == "--fixed-clock") {
      options->fixedClock = true;
    } else if (arg == "--set" && hasNext) {
      std::string key;
      int value;
      if (!ParseProfileSetting(argv[++i], &key, &value)) {
        *problem = std::string("--set takes KEY=NUMBER, not ") + argv[i];
        return false;
      }
      options->settings.push_back({ProfileKey(key), value});
    } else if (arg == "--ignore-win-ini") {
      options->ignoreWinIni = true;
    } else if (arg == "--echo") {
      options->echo = true;
    } else if (arg == "--results" && hasNext) {
      options->resultsPath = argv[++i];
    } else if (arg == "--untraced") {
      options->untraced = true;
    } else if (arg == "--expect" && hasNext) {
      options->expectedPath = argv[++i];
    } else if (arg == "--compare" && i + 2 < argc) {
      options->compareExpected = argv[++i];
      options->compareActual = argv[++i];
    } else if (arg.compare(0, 2, "--") == 0) {
      *problem = "unknown or incomplete option " + arg;
      return false;
    } else if (options->sessionPath.empty()) {
      options->sessionPath = arg;
    } else {
      *problem = "one session file only";
      return false;
    }
  }
  if (options->compareExpected.empty() && options->sessionPath.empty()) {
    *problem = "no session file";
    return false;
  }
  if (!options->expectedPath.empty() && options->tracePath.empty()) {
    *problem = "--expect needs --trace";
    return false;
  }
  return true;
}

std::string ProgramDirectory() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(0, path, sizeof path);
  std::string directory(path, length);
  return directory.substr(0, directory.find_last_of("\\/") + 1);
}

void PrintBox(const BoxRecord& box) {
  fprintf(stderr, "qxplay: message box \"%s\" (style 0x%x):\n%s\n", box.caption.c_str(),
          box.style, box.text.c_str());
  fflush(stderr);
}

// The connections a session uses, so that a fixed region can hold them all.
int ConnectionCount(const std::vector<SessionStep>& steps) {
  std::set<std::string> names;
  std::string current = "main";
  for (const SessionStep& step : steps) {
    if (step.kind == SessionStep::kConnection) current = step.name;
    if (step.kind == SessionStep::kRequest) names.insert(current);
  }
  return static_cast<int>(names.size());
}

void QueueAnswer(const StandIns& standIns, const SessionRequest& request) {
  const ScriptedAnswer& scripted = request.answer;
  DriverAnswer answer = {};
  answer.command = request.command;
  answer.returnCode = scripted.returnCode;
  answer.dbmsReturnCode = scripted.dbmsReturnCode;
  answer.errorText = scripted.hasErrorText ? scripted.errorText.c_str() : 0;
  answer.setResultSlot = scripted.setResultSlot;
  answer.resultSlot = scripted.resultSlot;
  answer.skipDataSet = scripted.skipDataSet;
  answer.exitCode = scripted.exitCode;
  standIns.queueAnswer(&answer);
}

void Echo(int line, const unsigned char* block) {
  int32_t command = GetInt(block, BlockField::Command);
  int32_t returnCode = GetInt(block, BlockField::ReturnCode);
  int32_t dbmsCode = GetInt(block, BlockField::DbmsReturnCode);
  char text[BlockRoom::ErrorText + 1];
  memcpy(text, block + BlockField::ErrorText, BlockRoom::ErrorText);
  text[BlockRoom::ErrorText] = 0;
  const char* name = DbiNameOf(command);
  printf("line %d: %s%s%ld rc=%ld dbmsrc=%ld%s%s\n", line, name, name[0] ? " " : "",
         static_cast<long>(command), static_cast<long>(returnCode), static_cast<long>(dbmsCode),
         text[0] ? " : " : "", text);
  fflush(stdout);
}

int Play(const Options& options) {
  StandIns standIns;
  std::string problem;
  if (!LoadStandIns(ProgramDirectory(), &standIns, &problem)) {
    fprintf(stderr, "qxplay: %s\n", problem.c_str());
    return kCannotLoad;
  }

  std::string text;
  if (!ReadWholeFile(options.sessionPath, &text)) {
    fprintf(stderr, "qxplay: cannot read %s\n", options.sessionPath.c_str());
    return kBadUsage;
  }
  std::vector<SessionStep> steps;
  if (!ReadSession(text, standIns.makeDecimal, &steps, &problem)) {
    fprintf(stderr, "%s:%s\n", options.sessionPath.c_str(), problem.c_str());
    return kBadUsage;
  }

  ConnectionBlocks blocks;
  if (options.fixedAddress && !blocks.PlaceAt(options.blockAddress, ConnectionCount(steps))) {
    fprintf(stderr, "qxplay: cannot place the request blocks at %lx\n",
            static_cast<unsigned long>(options.blockAddress));
    return kCannotLoad;
  }

  if (!ModuleHooks::Install(standIns.traceModule)) {
    fprintf(stderr, "qxplay: cannot install the hooks in QXTRC90.dll\n");
    return kCannotLoad;
  }
  ModuleHooks::Reset();
  ModuleHooks::SetProfilePassThrough(!options.ignoreWinIni);
  ModuleHooks::SetBoxObserver(PrintBox);
  // Every timed request reads 42 counts of a 1 MHz counter: 0.042 ms.
  if (options.fixedClock) ModuleHooks::UseSteppingClock(1000000, 1000, 42, 5000, 0);
  for (const auto& setting : options.settings) {
    ModuleHooks::SetProfileInt(setting.first.c_str(), setting.second);
  }
  if (!options.tracePath.empty()) {
    standIns.setSetting("database", "DBTraceFile", options.tracePath.c_str());
  }

  // A session plays against the driver as a host meets it: a command that
  // is not in the host's vocabulary fails.
  standIns.rejectUnknownCommands(1);

  FILE* results = 0;
  if (!options.resultsPath.empty() && (results = fopen(options.resultsPath.c_str(), "wb")) == 0) {
    fprintf(stderr, "qxplay: cannot write %s\n", options.resultsPath.c_str());
    return kBadUsage;
  }

  RecordArena arena;
  std::map<std::string, TraceMainDispatcherFunction> drivers;  // by DBMS name, untraced
  std::string connection = "main";
  for (const SessionStep& step : steps) {
    if (step.kind == SessionStep::kSetting) {
      ModuleHooks::SetProfileInt(ProfileKey(step.name).c_str(), step.value);
      continue;
    }
    if (step.kind == SessionStep::kConnection) {
      connection = step.name;
      continue;
    }
    unsigned char* block = blocks.BlockOf(connection);
    for (int i = 0; i < step.request.repeat; ++i) {
      BuildRequest(block, step.request, arena, standIns.makeDecimal);
      if (step.request.answer.present) QueueAnswer(standIns, step.request);
      TraceMainDispatcherFunction entry = standIns.traceMainDispatcher;
      if (options.untraced) {
        // Straight to the driver the connection's DBMS name gives, as a host
        // does without tracing.
        std::string dbmsName(reinterpret_cast<const char*>(block + BlockField::DbmsName));
        if (drivers.count(dbmsName) == 0) {
          drivers[dbmsName] = DriverDispatcherFor(standIns, dbmsName.c_str(), &problem);
        }
        entry = drivers[dbmsName];
        if (entry == 0) {
          fprintf(stderr, "qxplay: line %d: %s\n", step.line, problem.c_str());
          return kCannotLoad;
        }
      }
      entry(block);
      if (options.echo) Echo(step.line, block);
      if (results != 0) fputs(BlockResults(step.line, block).c_str(), results);
    }
  }
  if (results != 0) fclose(results);
  if (options.expectedPath.empty()) return kPlayed;
  if (!SameTraceBytes(options.expectedPath, options.tracePath, &problem)) {
    fprintf(stderr, "qxplay: %s differs from %s: %s", options.tracePath.c_str(),
            options.expectedPath.c_str(), problem.c_str());
    return kTraceDiffers;
  }
  return kPlayed;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string problem;
  if (!ReadOptions(argc, argv, &options, &problem)) return Usage(problem);
  if (!options.compareExpected.empty()) {
    if (SameTraceBytes(options.compareExpected, options.compareActual, &problem)) return kPlayed;
    fprintf(stderr, "qxplay: %s differs from %s: %s", options.compareActual.c_str(),
            options.compareExpected.c_str(), problem.c_str());
    return kTraceDiffers;
  }
  return Play(options);
}
