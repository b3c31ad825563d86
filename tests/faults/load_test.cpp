// Load: eight threads with a connection each, four threads whose driver
// yields in the middle of every request (both also through the file's
// output buffer), a thread whose file's writes
// stall beside four on files of their own, and three processes where the
// system appends atomically across processes, all tracing into one file at
// once, each with thousands of rounds of requests of every kind
// (statements, some long, binds, describes, fetches, errors with texts,
// counts, blob and procedure requests, labels). Every piece must be in the
// file whole and exactly once, each connection's pieces in its own order,
// and, within the process, every piece on its own connection's lines: a
// timing on the line of its request, or on the line the request reopens
// when another connection wrote between. The file is then read line by
// line, apart from the pieces, for the same rules.
//
// Each connection first plays its requests alone, with the module's writes
// recorded piece by piece: that is what it must write under load too,
// give or take the reopening of a line. A clock of its own gives each
// connection's timings a value no other connection writes.
//
// QX_LOAD_REQUESTS sets the requests per connection (20000 by default).
// The program is also its own child: with --load-child or --append-probe it
// plays one process of the cross-process part.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_figures.h"
#include "faults/load_lines.h"
#include "faults/piece_interleaving.h"
#include "faults/whole_session.h"
#include "support/child_processes.h"
#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

const int kThreads = 8;
const int kYieldingThreads = 4;
const int kYieldingRounds = 2000;
const int kStalledRounds = 200;
const int kProcesses = 3;
const int kProcessClockBase = 10;  // clock numbers of the processes' connections

int RequestsPerConnection() {
  const char* value = getenv("QX_LOAD_REQUESTS");
  int requests = value != nullptr ? atoi(value) : 0;
  return requests > 0 ? requests : 20000;
}

// --- A clock and a recorder of each thread's own ---------------------------

// Each timed request of connection n takes 1000 + n microseconds.
thread_local int clockNumber = 0;
thread_local int64_t clockReading = 1000000;

BOOL WINAPI ConnectionClock(LARGE_INTEGER* counter) {
  counter->QuadPart = clockReading;
  clockReading += 1000 + clockNumber;
  return TRUE;
}

thread_local PieceSequence* recording = nullptr;
thread_local std::string recordingPrefix;
thread_local int32_t commandUnderWay = 0;

BOOL WINAPI RecordingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                               LPOVERLAPPED overlapped) {
  if (recording != nullptr) {
    const char* bytes = static_cast<const char*>(data);
    recording->Add(bytes, size);
    // What goes on the line written last (here, always after the driver
    // call) goes on a reopened line when another connection wrote between.
    if (size < 2 || memcmp(bytes, "\r\n", 2) != 0) {
      recording->SetReopening(ReopenedLineStart(recordingPrefix, commandUnderWay));
    }
  }
  return WriteFile(file, data, size, written, overlapped);
}

void YieldInTheDriver(unsigned char*) { SwitchToThread(); }

std::string PrefixOf(const unsigned char* block) {
  char prefix[24];
  snprintf(prefix, sizeof prefix,
           "(%x): ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)));
  return prefix;
}

// --- One connection's requests ---------------------------------------------

// A host list of up to two descriptors, laid out on the caller's stack.
struct LocalList {
  unsigned char header[HostList::Count + 4] = {};
  unsigned char nodes[2][HostList::NodeElement + 4] = {};
  void Hang(const std::vector<void*>& elements) {
    for (size_t i = 0; i < elements.size(); ++i) {
      PutPointer(nodes[i], HostList::NodeElement, elements[i]);
      if (i > 0) PutPointer(nodes[i - 1], HostList::NodeNext, nodes[i]);
    }
    PutPointer(header, HostList::First, nodes[0]);
    PutPointer(header, HostList::Last, nodes[elements.size() - 1]);
    PutInt(header, HostList::Count, static_cast<int32_t>(elements.size()));
  }
};

class Connection {
 public:
  enum { kRequestsPerRound = 13 };
  Connection(unsigned char* block, int number) : block_(block), number_(number) {}

  // Plays `requests` requests, in rounds of every kind, from the connect to
  // the shutdown.
  void Play(int requests) {
    Open();
    PlayRequests(requests);
    Close();
  }
  void Open() {
    Clear();
    memcpy(block_ + BlockField::DbmsName, "TRACE SAMPLE", 13);
    std::string user = "user" + std::to_string(number_);
    PutPointer(block_, BlockField::UserId, user.c_str());
    Send(DBI_CONNECT);
  }
  void PlayRequests(int requests) {
    for (int round = 0, sent = 0; sent < requests; ++round)
      sent += PlayRound(round, requests - sent);
  }
  void Close() {
    Clear();
    Send(DBI_SHUTDOWN_INTERFACE);
  }

 private:
  void Clear() {
    block_[BlockField::ErrorText] = 0;
    PutInt(block_, BlockField::ReturnCode, 0);
    PutInt(block_, BlockField::DbmsReturnCode, 0);
    PutInt(block_, BlockField::ResultSlot, 0);
    for (unsigned field : kBlockArgumentFields) PutPointer(block_, field, nullptr);
  }
  void Send(int32_t command) {
    commandUnderWay = command;
    PutInt(block_, BlockField::Command, command);
    TraceMainDispatcherEntry()(block_);
  }
  // Sends `command` with a text at `field`, the other arguments cleared.
  void SendWithText(int32_t command, unsigned field, const std::string& text) {
    Clear();
    PutPointer(block_, field, text.c_str());
    Send(command);
  }

  // One round of requests of every kind, at most `left` of them. Returns
  // how many it sent.
  int PlayRound(int round, int left) {
    std::string tag = "c" + std::to_string(number_) + "r" + std::to_string(round);
    int sent = 0;
    auto next = [&]() { return sent++ < left; };

    // Now and then a statement longer than the module's output buffer: the
    // request's output goes out in several writes, which nothing of another
    // connection may come between.
    std::string comment = round % 8 == 0 ? std::string(5000, 'x') : "";
    if (next())
      SendWithText(DBI_PREPARE, BlockField::FirstArgument, "SELECT * FROM EMP -- " + tag + comment);
    if (next()) {
      Clear();
      Send(DBI_DESCRIBE);
    }
    if (next()) {
      Clear();
      Send(DBI_FETCHNEXT);
    }
    if (next()) {
      Clear();
      Send(DBI_FETCHNEXT);
    }
    if (next()) {
      Clear();
      Send(DBI_GET_AFFECTED_ROWS);
    }
    if (next()) {
      std::string statement = "UPDATE EMP SET NAME = ? WHERE ID = 1 -- " + tag;
      unsigned char name[BindField::Identifier + 3] = {}, id[BindField::Identifier + 3] = {};
      int32_t one = 1;
      PutPointer(name, BindField::Value, tag.c_str());
      PutInt(name, BindField::Length, 20);
      PutInt(name, BindField::Type, 2);
      memcpy(name + BindField::Identifier, "P1", 3);
      PutPointer(id, BindField::Value, &one);
      PutInt(id, BindField::Length, 4);
      PutInt(id, BindField::Type, 5);
      memcpy(id + BindField::Identifier, "P2", 3);
      LocalList binds;
      binds.Hang({name, id});
      Clear();
      PutPointer(block_, BlockField::FirstArgument, statement.c_str());
      PutPointer(block_, BlockField::SecondArgument, binds.header);
      Send(DBI_PREPARE_WITHPARM);
    }
    if (next()) {
      Clear();
      Send(DBI_EXEC_FOR_INPUT_PARMS);
    }
    if (next()) SendWithText(DBI_DEBUG_MESSAGE, BlockField::SecondArgument, "checkpoint " + tag);
    // A table that does not exist: an error line with a text of its own.
    if (next()) SendWithText(DBI_PREPARE, BlockField::FirstArgument, "SELECT * FROM NOPE_" + tag);
    if (next()) {
      Clear();
      Send(DBI_DESCRIBE);
    }
    if (next()) {
      Clear();
      Send(DBI_COMMIT);
    }
    if (next()) {
      Clear();
      PutPointer(block_, BlockField::ObjectName, "C_BLOB");
      PutPointer(block_, BlockField::BlobTable, "ALLTYPES");
      PutPointer(block_, BlockField::FirstArgument, "WHERE C_LONG = 42");
      Send(DBI_READ_BLOB);
    }
    if (next()) {
      std::string procedure = "P_" + tag;
      unsigned char parameter[ParameterField::Size] = {};
      PutInt(parameter, ParameterField::Type, 5);
      PutInt16(parameter, ParameterField::ByReference, 1);
      LocalList parameters;
      parameters.Hang({parameter});
      Clear();
      PutPointer(block_, BlockField::ObjectName, procedure.c_str());
      PutPointer(block_, BlockField::SecondArgument, parameters.header);
      Send(DBI_RPC_EXECUTE);
    }
    return sent < left ? sent : left;
  }

  unsigned char* block_;
  int number_;
};

// Plays connection `number` alone on `block` into `file`, with its pieces
// recorded.
void PlayAlone(unsigned char* block, int number, int requests, const std::string& file,
               PieceSequence* pieces) {
  QxvmStubSetSetting("database", "DBTraceFile", file.c_str());
  ScopedImportHook write("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&RecordingWriteFile));
  clockNumber = number;
  clockReading = 1000000;
  recording = pieces;
  recordingPrefix = PrefixOf(block);
  Connection(block, number).Play(requests);
  recording = nullptr;
  DeleteFileA(file.c_str());
}

class LoadTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    ForgetFigures(FiguresName());
    // Labels: pieces that every connection writes alike.
    ModuleHooks::SetProfileInt("ShowDBINames", 1);
    QxvmStubSetLogging(0);
    SampleDriverSetRecording(0);
  }
  static std::string FiguresName() {
    return std::string("40-load-") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void PlayThreads(int threads, int requests, bool yield, const std::string& what,
                   int bufferKiB = 0);
};

// Plays `threads` connections at once, each with `requests` requests, with
// the driver yielding inside every request when `yield` is set and the
// trace file's buffer `bufferKiB` KiB, and records the figures under
// `what`. Each connection's pieces are recorded unbuffered, one write each.
void LoadTest::PlayThreads(int threads, int requests, bool yield, const std::string& what,
                           int bufferKiB) {
  ScopedImportHook clock("kernel32.dll", "QueryPerformanceCounter",
                         reinterpret_cast<void*>(&ConnectionClock));
  std::vector<std::unique_ptr<RequestBuilder>> blocks;
  std::vector<PieceSequence> pieces(threads);
  std::vector<LoadConnection> connections;
  for (int i = 0; i < threads; ++i) {
    blocks.emplace_back(new RequestBuilder());
    PlayAlone(blocks[i]->Block(), i, requests, TestFilePath("-alone.log"), &pieces[i]);
    connections.push_back({PrefixOf(blocks[i]->Block()), i});
  }

  QxvmStubSetSetting("database", "DBTraceFile", tracePath.c_str());
  if (yield) SampleDriverSetCallHook(&YieldInTheDriver);
  ModuleHooks::SetProfileInt("BUFFER", bufferKiB);
  HostBalance before = Balance();
  std::vector<std::thread> running;
  for (int i = 0; i < threads; ++i) {
    running.emplace_back([&, i] {
      clockNumber = i;
      Connection(blocks[i]->Block(), i).Play(requests);
    });
  }
  for (std::thread& t : running) t.join();
  HostBalance after = Balance();
  SampleDriverSetCallHook(0);
  ModuleHooks::SetProfileInt("BUFFER", 0);

  std::string trace = Trace();
  InterleavingResult result = CheckInterleaving(trace, pieces, true);
  EXPECT_TRUE(result.whole) << result.problem;
  LineCheck lines = CheckLines(trace, connections);
  EXPECT_TRUE(lines.whole) << lines.problem;
  FigureRow row;
  row.area = "Load";
  row.what = what;
  row.times = static_cast<long long>(threads) * requests;
  row.linesLost = static_cast<long long>(result.piecesExpected - result.piecesFound);
  row.blocksLeaked =
      after.outstanding - before.outstanding + after.heapOutstanding - before.heapOutstanding;
  row.badFrees = after.badFrees - before.badFrees + after.overruns - before.overruns;
  EXPECT_EQ(0, row.blocksLeaked);
  EXPECT_EQ(0, row.badFrees);
  row.note = std::to_string(result.piecesExpected) +
             " pieces, each whole, once and in its connection's order, " +
             std::to_string(result.piecesReopened) + " of them on lines they reopened; " +
             std::to_string(lines.lines) + " lines, each of one connection" +
             (result.whole ? "" : "; " + result.problem.substr(0, 200)) +
             (lines.whole ? "" : "; " + lines.problem.substr(0, 200));
  RecordFigures(FiguresName(), {row});
}

TEST_F(LoadTest, EightThreadsWithAConnectionEachKeepEveryPieceWholeAndInOrder) {
  const int requests = RequestsPerConnection();
  PlayThreads(kThreads, requests, false,
              std::to_string(kThreads) + " threads with a connection each, " +
                  std::to_string(requests) + " requests each, into one file");
}

// Each request waits in its driver while the others write, so that other
// connections' pieces come between its output before the call and its
// timing, label, error line and long texts after it: each of those must
// still stand on its own connection's line, reopened where another's came
// between.
TEST_F(LoadTest, FourThreadsWhoseDriverYieldsKeepEveryPieceOnItsOwnConnectionsLine) {
  const int requests = kYieldingRounds * Connection::kRequestsPerRound;
  PlayThreads(kYieldingThreads, requests, true,
              std::to_string(kYieldingThreads) +
                  " threads with a connection each, the driver yielding inside "
                  "every request, " +
                  std::to_string(kYieldingRounds) + " rounds (" + std::to_string(requests) +
                  " requests) each, into one file");
}

// The same with the connections' outputs going into the file's shared
// buffer: the buffer keeps them in the order they would have been written,
// and a timing still goes on a reopened line where another connection's
// output came between.
TEST_F(LoadTest, EightThreadsWithABufferOf64KiBKeepEveryPieceWholeAndInOrder) {
  const int requests = RequestsPerConnection();
  PlayThreads(kThreads, requests, false,
              std::to_string(kThreads) + " threads with a connection each, " +
                  std::to_string(requests) +
                  " requests each, into one file through a 64 KiB "
                  "buffer (BUFFER=64)",
              64);
}

TEST_F(LoadTest, FourThreadsWhoseDriverYieldsWithABufferOf64KiBKeepEveryPieceOnItsOwnLine) {
  const int requests = kYieldingRounds * Connection::kRequestsPerRound;
  PlayThreads(kYieldingThreads, requests, true,
              std::to_string(kYieldingThreads) +
                  " threads with a connection each, the driver yielding inside every request, " +
                  std::to_string(requests) + " requests each, through a 64 KiB buffer (BUFFER=64)",
              64);
}

// --- A file whose writes stall -----------------------------------------------

// The writes of the thread that sets `writesStall` wait, the first time,
// until the test lets them go, as on a frozen volume or a stalled share.
thread_local bool writesStall = false;
HANDLE stallReached = 0;
HANDLE stallReleased = 0;

BOOL WINAPI StallingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                              LPOVERLAPPED overlapped) {
  if (writesStall) {
    SetEvent(stallReached);
    WaitForSingleObject(stallReleased, INFINITE);
  }
  return WriteFile(file, data, size, written, overlapped);
}

// One connection's trace file is on a disk that stops answering: its
// thread's first write waits. The other threads' connections, each tracing
// to a file of its own, play all their requests while it waits; then it
// goes on. Every file holds exactly its connection's pieces.
TEST_F(LoadTest, AStalledFileHoldsOnlyItsOwnConnection) {
  const int kOthers = 4;
  const int requests = kStalledRounds * Connection::kRequestsPerRound;
  const int connections = kOthers + 1;  // the first one stalls
  ScopedImportHook clock("kernel32.dll", "QueryPerformanceCounter",
                         reinterpret_cast<void*>(&ConnectionClock));
  std::vector<std::unique_ptr<RequestBuilder>> blocks;
  std::vector<PieceSequence> pieces(connections);
  std::vector<std::string> files;
  for (int i = 0; i < connections; ++i) {
    blocks.emplace_back(new RequestBuilder());
    files.push_back(TestFilePath("-file" + std::to_string(i) + ".log"));
    PlayAlone(blocks[i]->Block(), i, requests, files[i], &pieces[i]);
  }

  ScopedImportHook write("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&StallingWriteFile));
  stallReached = CreateEventA(0, TRUE, FALSE, 0);
  stallReleased = CreateEventA(0, TRUE, FALSE, 0);
  std::vector<HANDLE> connect, connected, go, done;
  for (int i = 0; i < connections; ++i) {
    for (std::vector<HANDLE>* events : {&connect, &connected, &go, &done}) {
      events->push_back(CreateEventA(0, TRUE, FALSE, 0));
    }
  }
  std::vector<std::thread> running;
  for (int i = 0; i < connections; ++i) {
    running.emplace_back([&, i] {
      clockNumber = i;
      Connection connection(blocks[i]->Block(), i);
      WaitForSingleObject(connect[i], INFINITE);
      connection.Open();
      SetEvent(connected[i]);
      WaitForSingleObject(go[i], INFINITE);
      writesStall = i == 0;
      connection.PlayRequests(requests);
      writesStall = false;
      connection.Close();
      SetEvent(done[i]);
    });
  }
  // One at a time, each to its own file: the name is a setting of the host.
  for (int i = 0; i < connections; ++i) {
    QxvmStubSetSetting("database", "DBTraceFile", files[i].c_str());
    SetEvent(connect[i]);
    WaitForSingleObject(connected[i], INFINITE);
  }
  SetEvent(go[0]);
  // The waits are bounded, generously, only so that a module that holds
  // them all fails rather than hangs; nothing here is timed.
  const DWORD kBound = 120000;
  bool stalled = WaitForSingleObject(stallReached, kBound) == WAIT_OBJECT_0;
  EXPECT_TRUE(stalled) << "the stalled connection never wrote";
  for (int i = 1; i < connections; ++i) SetEvent(go[i]);
  DWORD others = WaitForMultipleObjects(kOthers, &done[1], TRUE, kBound);
  bool othersFinished = others < WAIT_OBJECT_0 + kOthers;
  bool stillStalled = stalled && WaitForSingleObject(done[0], 0) == WAIT_TIMEOUT;
  EXPECT_TRUE(othersFinished) << "the other connections waited for the stalled file";
  EXPECT_TRUE(stillStalled);
  SetEvent(stallReleased);
  for (std::thread& t : running) t.join();
  for (HANDLE event : {stallReached, stallReleased}) CloseHandle(event);
  for (std::vector<HANDLE>* events : {&connect, &connected, &go, &done}) {
    for (HANDLE event : *events) CloseHandle(event);
  }

  FigureRow row;
  row.area = "Load";
  row.what = "1 thread whose trace file's writes stall, " + std::to_string(kOthers) +
             " threads with a connection each on files of their own, " + std::to_string(requests) +
             " requests each";
  row.times = static_cast<long long>(connections) * requests;
  for (int i = 0; i < connections; ++i) {
    std::string trace = ReadFileBytes(files[i]);
    InterleavingResult result = CheckInterleaving(trace, {pieces[i]}, true);
    EXPECT_TRUE(result.whole) << "file " << i << ": " << result.problem;
    row.linesLost += static_cast<long long>(result.piecesExpected - result.piecesFound);
    DeleteFileA(files[i].c_str());
  }
  row.note = othersFinished && stillStalled ? "the others played all their requests while the "
                                              "stalled write was held; every file held "
                                              "exactly its connection's pieces"
                                            : "the others were held by the stalled write";
  if (!othersFinished) ++row.crashes;
  RecordFigures(FiguresName(), {row});
}

// --- Processes -------------------------------------------------------------

TEST_F(LoadTest, ThreeProcessesWithAConnectionEachKeepEveryPieceWholeAndInOrder) {
  const int requests = RequestsPerConnection();
  FigureRow row;
  row.area = "Load";
  row.what = std::to_string(kProcesses) + " processes with a connection each, " +
             std::to_string(requests) + " requests each, into one file";
  bool atomic = SystemAppendsAtomicallyAcrossProcesses(TestFilePath("-probe.log"));
  if (!atomic && getenv("QX_LOAD_IGNORE_PROBE") == nullptr) {
    row.note =
        "skipped: this system does not append atomically across processes (its append-only "
        "handles are emulated by a size query and a write at that offset)";
    RecordFigures(FiguresName(), {row});
    GTEST_SKIP() << row.note;
  }
  std::vector<std::string> pieceFiles;
  std::string arguments = "\"" + tracePath + "\" " + std::to_string(requests);
  std::vector<DWORD> codes = RunChildren("--load-child", arguments, kProcesses);
  std::vector<PieceSequence> pieces(kProcesses);
  for (int i = 0; i < kProcesses; ++i) {
    EXPECT_EQ(0u, codes[i]) << "child " << i;
    if (codes[i] != 0) ++row.crashes;
    EXPECT_TRUE(
        PieceSequence::Parse(ReadFileBytes(tracePath + ".pieces" + std::to_string(i)), &pieces[i]));
  }
  // Across processes a timing may go on another process's line: nothing
  // there tells one process of another's writes.
  InterleavingResult result = CheckInterleaving(Trace(), pieces, false);
  EXPECT_TRUE(result.whole) << result.problem;
  row.times = static_cast<long long>(kProcesses) * requests;
  row.linesLost = static_cast<long long>(result.piecesExpected - result.piecesFound);
  row.note = std::to_string(result.piecesExpected) +
             " pieces, each whole, once and in its connection's order" +
             (result.whole ? "" : "; " + result.problem.substr(0, 200));
  RecordFigures(FiguresName(), {row});
}

// Child: plays its connection alone first, hands its pieces to the parent,
// then plays it again into the shared file with the other children.
int LoadChild(int index, DWORD parent, const char* trace, int requests) {
  // A block of its own in each child, so that their prefixes differ.
  unsigned char* block = FixedRequestBlock(index);
  if (TraceMainDispatcherEntry() == nullptr || block == nullptr) return 2;
  ModuleHooks::UseSteppingClock(1000000, 1000, 42, 5000, 0);
  ModuleHooks::SetProfileInt("ShowDBINames", 1);
  QxvmStubSetLogging(0);
  SampleDriverSetRecording(0);
  PatchImport(TraceModuleHandle(), "kernel32.dll", "QueryPerformanceCounter",
              reinterpret_cast<void*>(&ConnectionClock));
  int number = kProcessClockBase + index;
  PieceSequence pieces;
  PlayAlone(block, number, requests, std::string(trace) + ".alone" + std::to_string(index),
            &pieces);
  WriteFileBytes(std::string(trace) + ".pieces" + std::to_string(index), pieces.Serialised());

  QxvmStubSetSetting("database", "DBTraceFile", trace);
  ChildReadyThenGo(parent, index);
  clockNumber = number;
  clockReading = 1000000;
  Connection(block, number).Play(requests);
  HostBalance balance;
  QxvmStubGetBalance(&balance);
  return balance.outstanding == 0 && balance.badFrees == 0 && balance.overruns == 0 ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "--append-probe") == 0) {
    return AppendProbeChild(strtoul(argv[3], 0, 10), atoi(argv[2]), argv[4]);
  }
  if (argc == 6 && strcmp(argv[1], "--load-child") == 0) {
    return LoadChild(atoi(argv[2]), strtoul(argv[3], 0, 10), argv[4], atoi(argv[5]));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
