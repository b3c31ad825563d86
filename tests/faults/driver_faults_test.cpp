// A driver that fails: error codes with and without texts, texts that fill
// the error text's whole room, and a driver that ends the process in the
// middle of a request, or, with the trace buffered, raises an access
// violation or ends the process in an orderly way. Everything the module
// wrote before it called the driver must then be in the file, which a
// parent process checks.
//
// The program is also its own child: with --die-at or --buffered-end it
// plays the whole session up to the step on which the driver ends it.

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "faults/fault_figures.h"
#include "faults/whole_session.h"
#include "started_threads.h"
#include "support/trace_test.h"

namespace {

const int kDeathExitCode = 41;
// The host's last handler of an exception ends the process with this code,
// without a word to the modules; ExitProcess in the driver with the other.
const int kHostHandlerExitCode = 43;
const int kOrderlyExitCode = 44;

std::string ErrorLines(const std::string& prefix, int32_t returnCode, int32_t dbmsCode,
                       const std::string& text) {
  std::string lines = "\r\n" + prefix + "\r\n Error " + std::to_string(returnCode) + " ";
  if (dbmsCode != 0) lines += "(rc " + std::to_string(dbmsCode) + ")";
  if (!text.empty()) lines += " : " + text;
  return lines;
}

class DriverFaultTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    ForgetFigures(FiguresName());
  }
  static std::string FiguresName() {
    return std::string("30-driver-") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  // The whole session played in this process, with the trace's size after
  // each step: what a child that ends on a step must have left.
  struct ReferenceSession {
    std::string trace;
    std::vector<size_t> sizeAfter;
    // Where the step's timing suffix starts: everything before it was
    // written before the driver call, which only the driver's return would
    // have finished.
    size_t SuffixOf(int step) const {
      return trace.find(kTimed, step == 0 ? 0 : sizeAfter[step - 1]);
    }
  };
  ReferenceSession PlayReferenceSession(unsigned char* block) {
    ReferenceSession reference;
    {
      WholeSession session(block);
      for (int step = 0; step < WholeSession::StepCount(); ++step) {
        session.Send(step);
        reference.sizeAfter.push_back(ReadFileBytes(tracePath).size());
      }
    }
    reference.trace = Trace();
    return reference;
  }
};

TEST_F(DriverFaultTest, ErrorCodesAndTextsReachTheTraceWhole) {
  const std::string longest(254, 't');   // the longest text the driver copies with its terminator
  const std::string fullRoom(255, 'f');  // all 255 bytes of the room, no terminator
  struct Case {
    const char* what;
    int32_t returnCode;
    int32_t dbmsCode;
    const char* driverText;  // what the driver copies; 0 leaves the block's text
    std::string blockText;   // the text in the block before the request
    std::string traced;      // the error text the trace shows
  } cases[] = {
      {"code alone", -1, 0, nullptr, "", ""},
      {"code with an empty text", 100, 0, "", "", ""},
      {"code, DBMS code and text", 1, 1002, "table NOPE does not exist", "",
       "table NOPE does not exist"},
      {"the 32-bit extremes", INT_MIN, INT_MAX, "x", "", "x"},
      {"the 32-bit extremes the other way", INT_MAX, INT_MIN, nullptr, "", ""},
      {"a text of 254 bytes", -1, -1, longest.c_str(), "", longest},
      {"a text of 255 bytes without a terminator", -1, 7, nullptr, fullRoom, fullRoom},
      {"a text with a line break and high bytes", -1, 0, "one\r\ntwo \xE9\xFF", "",
       "one\r\ntwo \xE9\xFF"},
  };
  HostBalance before = Balance();
  RequestBuilder request;
  Connect(request);
  FigureRow row;
  row.area = "Driver faults";
  row.what = "driver error codes with and without texts, up to the full 255 bytes";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    DriverAnswer answer = {DBI_COMMIT, c.returnCode, c.dbmsCode, c.driverText, 0, 0, 1, 0};
    SampleDriverQueueAnswer(&answer);
    request.HeldText(BlockField::ErrorText, c.blockText);
    Send(request, DBI_COMMIT);
    std::string expected = "\r\n" + request.Prefix() + "COMMIT:" + kTimed +
                           ErrorLines(request.Prefix(), c.returnCode, c.dbmsCode, c.traced);
    std::string trace = SinceMark();
    EXPECT_TRUE(SameBytes(expected, trace));
    EXPECT_EQ(c.returnCode, request.ReadInt(BlockField::ReturnCode))
        << "the host sees the driver's code";
    ++row.times;
    row.linesLost += CountLinesLost(expected, trace);
  }

  // A driver that fails the connect, the count of rows and the shutdown:
  // the context stays until the shutdown, which ends it all the same.
  RequestBuilder failing;
  DriverAnswer connectFails = {DBI_CONNECT, -1, 1017, "login refused", 0, 0, 1, 0};
  SampleDriverQueueAnswer(&connectFails);
  Connect(failing);
  EXPECT_NE(nullptr, ContextOf(failing));
  DriverAnswer rowsFail = {DBI_GET_AFFECTED_ROWS, -3, 0, nullptr, 1, 12, 1, 0};
  SampleDriverQueueAnswer(&rowsFail);
  failing.HeldText(BlockField::ErrorText, "");  // the host clears what the last request left
  Send(failing, DBI_GET_AFFECTED_ROWS);
  DriverAnswer shutdownFails = {DBI_SHUTDOWN_INTERFACE, -1, 0, "busy", 0, 0, 1, 0};
  SampleDriverQueueAnswer(&shutdownFails);
  failing.HeldText(BlockField::ErrorText, "");
  Shutdown(failing);
  EXPECT_EQ(nullptr, ContextOf(failing));
  std::string prefix = failing.Prefix();
  std::string trace = Trace();
  std::string expected =
      "\r\n" + prefix + "GET AFFECTED ROWS:" + kTimed + ErrorLines(prefix, -3, 0, "") + "\r\n" +
      prefix + "^ 12 Rows Affected \r\n" + prefix + "SHUTDOWN DATABASE INTERFACE:" + kTimed +
      ErrorLines(prefix, -1, 0, "busy");
  EXPECT_NE(std::string::npos, trace.find("CONNECT TO TRACE SAMPLE:" + std::string(kTimed) +
                                          ErrorLines(prefix, -1, 1017, "login refused")));
  ASSERT_GE(trace.size(), expected.size());
  EXPECT_TRUE(SameBytes(expected, trace.substr(trace.size() - expected.size())));
  row.times += 3;

  Shutdown(request);
  HostBalance after = Balance();
  row.blocksLeaked = after.outstanding - before.outstanding;
  row.badFrees = after.badFrees - before.badFrees + after.overruns - before.overruns;
  EXPECT_EQ(0, row.blocksLeaked);
  EXPECT_EQ(0, row.badFrees);
  row.note = "8 answers on a commit, and a failed connect, row count and shutdown";
  RecordFigures(FiguresName(), {row});
}

// --- The driver ends the process mid-request ------------------------------

// Child: plays the whole session on the fixed block into `tracePath`, and
// has the driver end the process with kDeathExitCode on step `dieAt`.
int DieAtStep(int dieAt, const char* tracePath) {
  unsigned char* block = FixedRequestBlock();
  if (TraceMainDispatcherEntry() == nullptr || block == nullptr) return 2;
  ModuleHooks::UseSteppingClock(1000000, 1000, 42, 5000, 0);
  QxvmStubSetSetting("database", "DBTraceFile", tracePath);
  WholeSession session(block);
  for (int step = 0; step < WholeSession::StepCount(); ++step) {
    if (step == dieAt) {
      DriverAnswer death = {0, 0, 0, nullptr, 0, 0, 0, kDeathExitCode};
      SampleDriverQueueAnswer(&death);
    }
    session.Send(step);
  }
  return 3;  // the driver never ended the process
}

// How a child's driver ends the buffered session.
enum BufferedEnd { kAccessViolation = 1, kOrderlyExit = 2, kAccessViolationAfterAHeadHandler = 3 };
BufferedEnd bufferedEnd = kAccessViolation;

void EndInTheDriver(unsigned char*) {
  if (bufferedEnd == kOrderlyExit) {
    // Under Wine a process that ends while one of its threads is still
    // starting (here the module's flusher or a pool worker it handed a write
    // to) can die inside ExitProcess before the modules hear of it, keeping
    // the exit code: its buffer would be lost to Wine, not to the module.
    WaitForStartedThreads();
    ExitProcess(kOrderlyExitCode);
  }
  // Otherwise an access violation.
  // An address the compiler cannot see: a write it must make.
  volatile uintptr_t nowhere = 16;
  *reinterpret_cast<volatile int*>(nowhere) = 1;
}

// The host's own last word on an exception that nothing handled: the
// process ends on the spot, so only what the module wrote before the host's
// handlers ran is in the file.
LONG WINAPI HostsLastHandler(EXCEPTION_POINTERS*) {
  TerminateProcess(GetCurrentProcess(), kHostHandlerExitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Child: plays the whole session with a 64 KiB buffer into `tracePath`,
// and has the driver end it on step `endAt` the way `how` says.
int BufferedEndAtStep(int how, int endAt, const char* tracePath) {
  unsigned char* block = FixedRequestBlock();
  if (TraceMainDispatcherEntry() == nullptr || block == nullptr) return 2;
  ModuleHooks::UseSteppingClock(1000000, 1000, 42, 5000, 0);
  ModuleHooks::SetProfileInt("BUFFER", 64);
  QxvmStubSetSetting("database", "DBTraceFile", tracePath);
  SetUnhandledExceptionFilter(&HostsLastHandler);
  bufferedEnd = static_cast<BufferedEnd>(how);
  WholeSession session(block);
  for (int step = 0; step < WholeSession::StepCount(); ++step) {
    if (step == endAt) SampleDriverSetCallHook(&EndInTheDriver);
    session.Send(step);
    // A host that adds a handler of its own at the head once the first
    // connection has made its buffer, one that ends the process.
    if (step == 0 && bufferedEnd == kAccessViolationAfterAHeadHandler) {
      AddVectoredExceptionHandler(1, &HostsLastHandler);
    }
  }
  return 3;  // the driver never ended the session
}

// --- The process ends while threads trace -----------------------------------

const int kExitingThreads = 4;

// Child: 4 threads trace debug messages, each with a connection of its own,
// into one buffered file, and count in the parent's shared memory the
// requests that have come back; after `delayMs` the process ends with
// ExitProcess under them.
int ExitWhileThreadsTrace(int bufferKiB, int delayMs, const char* countsName,
                          const char* tracePath) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, countsName);
  volatile LONG* finished = mapping != nullptr ? static_cast<volatile LONG*>(MapViewOfFile(
                                                     mapping, FILE_MAP_WRITE, 0, 0, 0))
                                               : nullptr;
  if (TraceMainDispatcherEntry() == nullptr || finished == nullptr) return 2;
  ModuleHooks::UseSteppingClock(1000000, 1000, 42, 5000, 0);
  ModuleHooks::SetProfileInt("BUFFER", bufferKiB);
  QxvmStubSetSetting("database", "DBTraceFile", tracePath);
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  volatile LONG connected = 0;
  for (int t = 0; t < kExitingThreads; ++t) {
    std::thread([=, &connected] {
      RequestBuilder request;
      request.HeldText(BlockField::DbmsName, "TRACE SAMPLE").Command(DBI_CONNECT);
      TraceMainDispatcherEntry()(request.Block());
      if (InterlockedIncrement(&connected) == kExitingThreads) SetEvent(started);
      for (LONG n = 0;; ++n) {
        char message[32];
        snprintf(message, sizeof message, "t%d r%ld;", t, static_cast<long>(n));
        request.Pointer(BlockField::SecondArgument, message).Command(DBI_DEBUG_MESSAGE);
        TraceMainDispatcherEntry()(request.Block());
        InterlockedExchange(&finished[t], n + 1);
      }
    }).detach();
  }
  WaitForSingleObject(started, 20000);
  Sleep(delayMs);
  // The tracing threads go on; only a thread still starting is waited for
  // (EndInTheDriver says why).
  WaitForStartedThreads();
  ExitProcess(kOrderlyExitCode);
}

// Starts the program itself as a child with `arguments`; a child that has
// not ended within `bound` ms is ended, and `*hung` set.
DWORD RunChildWithin(const std::string& arguments, DWORD bound, bool* hung) {
  char self[MAX_PATH];
  GetModuleFileNameA(0, self, sizeof self);
  std::string command = "\"" + std::string(self) + "\" " + arguments;
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  *hung = false;
  if (!CreateProcessA(0, line.data(), 0, 0, FALSE, 0, 0, 0, &startup, &process)) return 0xFFFFFFFF;
  if (WaitForSingleObject(process.hProcess, bound) != WAIT_OBJECT_0) {
    *hung = true;
    TerminateProcess(process.hProcess, 0xDEAD);
    WaitForSingleObject(process.hProcess, 10000);
  }
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

DWORD RunChild(const std::string& arguments) {
  bool hung = false;
  return RunChildWithin(arguments, 120000, &hung);
}

TEST_F(DriverFaultTest, DriverThatEndsTheProcessMidRequestLeavesEverythingWrittenBefore) {
  unsigned char* block = FixedRequestBlock();
  ASSERT_NE(nullptr, block);
  const ReferenceSession reference = PlayReferenceSession(block);

  // Steps on which the driver ends the process: the first request of each
  // connection (banner and details before the call), a fetch, requests
  // whose details run over several lines and writes, and the shutdown.
  const int deaths[] = {0, 8, 15, 16, 26, 33, WholeSession::ReconnectStep()};
  FigureRow row;
  row.area = "Driver faults";
  row.what = "driver ends the process mid-request (child processes, checked by the parent)";
  for (int step : deaths) {
    SCOPED_TRACE(std::string("the driver ends the process on step ") + WholeSession::Name(step));
    std::string childTrace = TestFilePath("-died-" + std::to_string(step) + ".log");
    DeleteFileA(childTrace.c_str());
    DWORD code = RunChild("--die-at " + std::to_string(step) + " \"" + childTrace + "\"");
    EXPECT_EQ(static_cast<DWORD>(kDeathExitCode), code);
    const size_t suffix = reference.SuffixOf(step);
    ASSERT_LT(suffix, reference.sizeAfter[step]);
    std::string expected = reference.trace.substr(0, suffix);
    std::string trace = ReadFileBytes(childTrace);
    EXPECT_TRUE(SameBytes(expected, trace));
    ++row.times;
    row.linesLost += CountLinesLost(expected, trace);
    if (code != static_cast<DWORD>(kDeathExitCode)) ++row.crashes;
  }
  row.note =
      "7 steps, among them both connects, a fetch, binds, procedure parameters and the shutdown; "
      "the file held every byte written before the call";
  RecordFigures(FiguresName(), {row});
}

// With the trace buffered, an access violation in the driver has the
// module's exception handler write the buffer before the host's handler
// ends the process (and the exception still reaches the host), also where
// the host added a handler at the head before the buffer was made, and an
// orderly end of the process writes it as the module is let go.
TEST_F(DriverFaultTest, BufferedTraceSurvivesAFaultOrAnExitInTheDriver) {
  unsigned char* block = FixedRequestBlock();
  ASSERT_NE(nullptr, block);
  const ReferenceSession reference = PlayReferenceSession(block);

  const std::vector<int> steps = {0, 16, WholeSession::ReconnectStep()};
  struct Case {
    const char* what;
    BufferedEnd how;
    DWORD exitCode;
    std::vector<int> steps;
  } cases[] = {
      {"an access violation", kAccessViolation, kHostHandlerExitCode, steps},
      {"ExitProcess", kOrderlyExit, kOrderlyExitCode, steps},
      // The reconnect makes the buffer anew, after the host's handler.
      {"an access violation, with a handler the host added at the head after the first connect",
       kAccessViolationAfterAHeadHandler, kHostHandlerExitCode,
       {WholeSession::ReconnectStep() + 1}},
  };
  FigureRow row;
  row.area = "Driver faults";
  row.what =
      "buffered trace (BUFFER=64): the driver raises an access violation, or ends the process "
      "with ExitProcess, mid-request (child processes, checked by the parent)";
  for (const Case& c : cases) {
    for (int step : c.steps) {
      SCOPED_TRACE(std::string(c.what) + " on step " + WholeSession::Name(step));
      std::string childTrace =
          TestFilePath("-ended-" + std::to_string(c.how) + "-" + std::to_string(step) + ".log");
      DeleteFileA(childTrace.c_str());
      DWORD code = RunChild("--buffered-end " + std::to_string(c.how) + " " + std::to_string(step) +
                            " \"" + childTrace + "\"");
      EXPECT_EQ(c.exitCode, code);
      const size_t suffix = reference.SuffixOf(step);
      ASSERT_LT(suffix, reference.sizeAfter[step]);
      std::string expected = reference.trace.substr(0, suffix);
      std::string trace = ReadFileBytes(childTrace);
      EXPECT_TRUE(SameBytes(expected, trace));
      ++row.times;
      row.linesLost += CountLinesLost(expected, trace);
      if (code != c.exitCode) ++row.crashes;
    }
  }
  row.note =
      "3 steps each: the first connect, a request amid the session and the reconnect, and a fault "
      "after a handler the host added at the head; the host's handler still saw the exception, "
      "and the file held every byte written before the call";
  RecordFigures(FiguresName(), {row});
}

// ExitProcess while 4 threads trace into one buffered file: the process
// ends, in every run, and every request that had come back before it is in
// the file, whatever lock a stopped thread held or waited on.
TEST_F(DriverFaultTest, ExitWhileThreadsTraceEndsAndKeepsEveryFinishedRequest) {
  const int kRuns = 30;
  const DWORD kBound = 30000;  // a hang fails; nothing is timed
  const std::string countsName = "qxtrace-exit-counts-" + std::to_string(GetCurrentProcessId());
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                      countsName.c_str());
  ASSERT_NE(nullptr, mapping);
  volatile LONG* finished = static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(nullptr, finished);
  FigureRow row;
  row.area = "Driver faults";
  row.what =
      "ExitProcess while 4 threads trace into one buffered file (BUFFER=64 and 1, child "
      "processes, checked by the parent)";
  int hangs = 0, lost = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int bufferKiB = run % 2 == 0 ? 64 : 1;
    const int delayMs = 5 + (run * 7) % 40;
    SCOPED_TRACE("run " + std::to_string(run) + ", BUFFER=" + std::to_string(bufferKiB));
    for (int t = 0; t < kExitingThreads; ++t) finished[t] = 0;
    std::string childTrace = TestFilePath("-exit-" + std::to_string(run) + ".log");
    DeleteFileA(childTrace.c_str());
    bool hung = false;
    DWORD code = RunChildWithin("--exit-while-tracing " + std::to_string(bufferKiB) + " " +
                                    std::to_string(delayMs) + " " + countsName + " \"" +
                                    childTrace + "\"",
                                kBound, &hung);
    EXPECT_FALSE(hung) << "the process never ended";
    EXPECT_EQ(static_cast<DWORD>(kOrderlyExitCode), code);
    hangs += hung ? 1 : 0;
    const std::string trace = ReadFileBytes(childTrace);
    for (int t = 0; t < kExitingThreads; ++t) {
      int missing = 0;
      for (LONG n = 0; n < finished[t]; ++n) {
        const std::string message = "t" + std::to_string(t) + " r" + std::to_string(n) + ";";
        if (trace.find(message) == std::string::npos) ++missing;
      }
      EXPECT_EQ(0, missing) << "of " << finished[t] << " finished requests of thread " << t;
      lost += missing;
    }
    ++row.times;
    if (hung || code != static_cast<DWORD>(kOrderlyExitCode)) ++row.crashes;
  }
  row.linesLost = lost;
  row.note = std::to_string(kRuns) + " runs, ended 5 to 40 ms into the trace; " +
             std::to_string(hangs) + " hung; every request that had come back was in the file";
  RecordFigures(FiguresName(), {row});
  UnmapViewOfFile(const_cast<LONG*>(finished));
  CloseHandle(mapping);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--die-at") == 0) return DieAtStep(atoi(argv[2]), argv[3]);
  if (argc == 5 && strcmp(argv[1], "--buffered-end") == 0) {
    return BufferedEndAtStep(atoi(argv[2]), atoi(argv[3]), argv[4]);
  }
  if (argc == 6 && strcmp(argv[1], "--exit-while-tracing") == 0) {
    return ExitWhileThreadsTrace(atoi(argv[2]), atoi(argv[3]), argv[4], argv[5]);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
