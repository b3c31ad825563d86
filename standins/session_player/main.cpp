// qxplay: plays a session file through the trace module against the sample
// driver, the way a host application would, and optionally checks the trace
// it leaves. Usage and the session format are in README.md beside this file.

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "block_results.h"
#include "byte_text.h"
#include "connection_blocks.h"
#include "dbi_names.h"
#include "host_layout.h"
#include "host_records.h"
#include "module_hooks.h"
#include "session_file.h"
#include "stand_ins.h"
#include "started_threads.h"
#include "trace_compare.h"

namespace {

// These become the process exit code, so a caller can tell a trace that differs (1) from a run
// that could not be made (2 or 3).
enum ExitCode { kPlayed = 0, kTraceDiffers = 1, kBadUsage = 2, kCannotLoad = 3 };

// An empty string means the option was not given. The block address counts only with fixedAddress
// set, and a compareExpected that is not empty means no session is played.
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

// Returns the exit code so that a caller can report and leave in one statement.
int Usage(const std::string& problem) {
  fprintf(stderr, "qxplay: %s\nRun with --help for the options.\n", problem.c_str());
  return kBadUsage;
}

// The module reads its five settings by these names; a session may write
// them in any case, as WIN.INI allows.
std::string ProfileKey(const std::string& key) {
  // For example, "level" becomes "LEVEL". A key that is not in the list is passed on as it was
  // written.
  for (const char* known : {"LEVEL", "ShowBindings", "TIMING", "ShowDBINames", "BUFFER"}) {
    if (_stricmp(known, key.c_str()) == 0) return known;
  }
  return key;
}

// A request block address: hexadecimal digits alone, not 0.
bool ParseBlockAddress(const std::string& text, uintptr_t* address) {
  const char* end = text.data() + text.size();
  uintptr_t value = 0;
  std::from_chars_result read = std::from_chars(text.data(), end, value, 16);
  // The whole text must be used up, which also rules out a prefix: "0x400000" stops at the x after
  // reading 0, while "400000" is taken in full. A number too large for an address sets ec. The
  // result is written on success alone.
  if (text.empty() || read.ec != std::errc() || read.ptr != end || value == 0) return false;
  *address = value;
  return true;
}

// Reads the options into `options`. Returns -1 to go on, or the exit code:
// 0 after the help, kBadUsage after telling what is wrong.
int ReadOptions(int argc, char** argv, Options* options) {
  CLI::App app{"Plays a session file through the trace module the way a host does (README.md).",
               "qxplay"};
  // Under Wine a Unix path begins with a slash: it is a file, not an option.
  app.allow_windows_style_options(false);
  app.add_option("--trace", options->tracePath, "The trace file, the host's DBTraceFile setting")
      ->type_name("FILE");
  // The parser stores into these local variables by reference during parse, so they have to live
  // until then; they are checked and moved to the options afterwards.
  std::string address;
  app.add_option("--block-address", address,
                 "The first request block's address, hexadecimal without 0x; each further "
                 "connection's block 0x400 bytes on")
      ->type_name("HEX");
  app.add_flag("--fixed-clock", options->fixedClock,
               "Every timing reads 0.042 MilliSeconds; the tick count stands still");
  std::vector<std::string> settings;
  // Each --set takes just one value. Otherwise the session file after "--set LEVEL=2" would be
  // taken for a second setting.
  app.add_option("--set", settings, "A QXTRACE integer of WIN.INI, for every context from now on")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  app.add_flag("--ignore-win-ini", options->ignoreWinIni,
               "QXTRACE keys not set take the module's defaults");
  app.add_flag("--echo", options->echo, "Prints each request's outcome");
  app.add_option("--results", options->resultsPath,
                 "Writes what the host got back from each request")
      ->type_name("FILE");
  app.add_flag("--untraced", options->untraced, "Sends every request straight to its driver");
  app.add_option("--expect", options->expectedPath,
                 "Compares the trace with FILE byte for byte after the session (needs --trace)")
      ->type_name("FILE");
  std::vector<std::string> compare;
  app.add_option("--compare", compare, "Only compares two files, the way --expect does")
      ->type_name("EXPECTED ACTUAL")
      ->expected(2)
      ->allow_extra_args(false);
  app.add_option("session", options->sessionPath, "The session file")->type_name("SESSION");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // The help exception derives from ParseError, so it must be caught first, or asking for help
    // would end as a usage error. Here exit prints the help and returns 0.
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    return Usage(error.what());
  }

  if (!address.empty()) {
    if (!ParseBlockAddress(address, &options->blockAddress)) {
      return Usage("--block-address takes a hexadecimal address");
    }
    options->fixedAddress = true;
  }
  // The settings keep their command line order, and Play applies them in that order.
  for (const std::string& setting : settings) {
    std::string key;
    int value;
    if (!ParseProfileSetting(setting, &key, &value)) {
      return Usage("--set takes KEY=NUMBER, not " + setting);
    }
    options->settings.push_back({ProfileKey(key), value});
  }
  if (compare.size() == 2) {
    options->compareExpected = compare[0];
    options->compareActual = compare[1];
  }
  // A comparison needs no session file, so its absence is an error only without --compare.
  if (options->compareExpected.empty() && options->sessionPath.empty()) {
    return Usage("no session file");
  }
  if (!options->expectedPath.empty() && options->tracePath.empty()) {
    return Usage("--expect needs --trace");
  }
  return -1;
}

// The directory of the executable, not the current one, since the modules are loaded from there.
// The + 1 keeps the final separator, so "C:\t\qxplay.exe" gives "C:\t\"; a path without a
// separator gives an empty string.
std::string ProgramDirectory() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(0, path, sizeof path);
  std::string directory(path, length);
  return directory.substr(0, directory.find_last_of("\\/") + 1);
}

// Goes to stderr, which keeps it apart from the lines Echo writes to stdout.
void PrintBox(const BoxRecord& box) {
  fprintf(stderr, "qxplay: message box \"%s\" (style 0x%x):\n%s\n", box.caption.c_str(), box.style,
          box.text.c_str());
  fflush(stderr);
}

// The connections a session uses, so that a fixed region can hold them all.
int ConnectionCount(const std::vector<SessionStep>& steps) {
  // This must follow the same rules as Play: start on "main" and count a connection only once it
  // makes a request. A session that names a and b but sends requests on b alone needs one block.
  std::set<std::string> names;
  std::string current = "main";
  for (const SessionStep& step : steps) {
    if (step.kind == SessionStep::kConnection) current = step.name;
    if (step.kind == SessionStep::kRequest) names.insert(current);
  }
  return static_cast<int>(names.size());
}

// The error text is a pointer into the step's own string, which lasts as long as Play's steps. It
// is null when the session gives no text, which differs from an empty one.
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

// A command without a known name shows its number alone. The line is flushed at once, so it is out
// even if a later request ends the process.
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

// Plays the session from loading the modules to checking the trace. The setup order matters:
// modules, session text, blocks, hooks, settings, and only then the first request.
int Play(const Options& options) {
  StandIns standIns;
  std::string problem;
  // The modules come before the session is read because ReadSession needs their makeDecimal.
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
  // The region has to be placed before the first BlockOf, which takes heap memory when there is
  // none. It is sized for the whole session: 3 connections need 3 * 0x400 bytes from the address
  // on.
  if (options.fixedAddress && !blocks.PlaceAt(options.blockAddress, ConnectionCount(steps))) {
    fprintf(stderr, "qxplay: cannot place the request blocks at %lx\n",
            static_cast<unsigned long>(options.blockAddress));
    return kCannotLoad;
  }

  if (!ModuleHooks::Install(standIns.traceModule)) {
    fprintf(stderr, "qxplay: cannot install the hooks in QXTRC90.dll\n");
    return kCannotLoad;
  }
  // The reset comes before the settings below, so that it cannot undo them. A setting step in the
  // session is applied later still, when its turn comes.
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
  // Binary mode keeps a line end as one byte, so results can be compared byte for byte.
  if (!options.resultsPath.empty() && (results = fopen(options.resultsPath.c_str(), "wb")) == 0) {
    fprintf(stderr, "qxplay: cannot write %s\n", options.resultsPath.c_str());
    return kBadUsage;
  }

  // One arena serves the whole session, so a pointer the driver kept from an earlier request still
  // leads to valid memory.
  RecordArena arena;
  std::map<std::string, TraceMainDispatcherFunction> drivers;  // by DBMS name, untraced
  std::string connection = "main";
  // Setting and connection steps send nothing; they change what the request steps after them work
  // with.
  for (const SessionStep& step : steps) {
    if (step.kind == SessionStep::kSetting) {
      ModuleHooks::SetProfileInt(ProfileKey(step.name).c_str(), step.value);
      continue;
    }
    if (step.kind == SessionStep::kConnection) {
      connection = step.name;
      continue;
    }
    // This is not null here: a fixed region has room for each connection that makes a request, as
    // ConnectionCount counted them.
    unsigned char* block = blocks.BlockOf(connection);
    for (int i = 0; i < step.request.repeat; ++i) {
      // The block is built anew for each repetition, because the call before it left its return
      // codes and error text there.
      BuildRequest(block, step.request, arena, standIns.makeDecimal);
      // The answer has to be queued before the call that uses it, and once for each repetition.
      if (step.request.answer.present) QueueAnswer(standIns, step.request);
      TraceMainDispatcherFunction entry = standIns.traceMainDispatcher;
      if (options.untraced) {
        // Straight to the driver the connection's DBMS name gives, as a host
        // does without tracing.
        std::string dbmsName(reinterpret_cast<const char*>(block + BlockField::DbmsName));
        // The name is read from the block and not from the step, as the request may rely on one
        // set earlier. Each name is looked up once and its entry point kept for later requests.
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
      // The outcome is read right after the call, before the next BuildRequest clears it.
      if (options.echo) Echo(step.line, block);
      if (results != 0) fputs(BlockResults(step.line, block).c_str(), results);
    }
  }
  if (results != 0) fclose(results);
  // Without --expect the result is 0 once all steps have run, whatever return codes the requests
  // gave.
  if (options.expectedPath.empty()) return kPlayed;
  if (!SameTraceBytes(options.expectedPath, options.tracePath, &problem)) {
    fprintf(stderr, "qxplay: %s differs from %s: %s", options.tracePath.c_str(),
            options.expectedPath.c_str(), problem.c_str());
    return kTraceDiffers;
  }
  return kPlayed;
}

int Run(int argc, char** argv) {
  Options options;
  int ended = ReadOptions(argc, argv, &options);
  if (ended >= 0) return ended;
  std::string problem;
  if (!options.compareExpected.empty()) {
    if (SameTraceBytes(options.compareExpected, options.compareActual, &problem)) return kPlayed;
    fprintf(stderr, "qxplay: %s differs from %s: %s", options.compareActual.c_str(),
            options.compareExpected.c_str(), problem.c_str());
    return kTraceDiffers;
  }
  return Play(options);
}

}  // namespace

int main(int argc, char** argv) {
  int code = Run(argc, argv);
  // The module's threads (a buffer's flusher, the pool's workers) may still
  // be starting when a short session ends.
  WaitForStartedThreads();
  return code;
}
