// The trace file's output buffer (BUFFER): the same bytes as without it, in
// far fewer writes, whatever the buffer's size against one request's
// output, with connections that buffer and connections that do not on one
// file; written at a disconnect; the output of a request that hangs in its
// driver reaching the file all the same; and a buffer whose write is
// refused or cut short treated as a connection's own write would be.

#include <atomic>
#include <string>
#include <thread>

#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

// --- Writes counted, refused or cut short ------------------------------------

std::atomic<int> writeCalls{0};
// The next write of the test's own thread is refused, or takes only half of
// its bytes; writes of other threads (the flusher's) are counted apart.
std::atomic<bool> refuseNextWrite{false};
std::atomic<bool> shortenNextWrite{false};
std::atomic<DWORD> faultedThread{0};
std::atomic<int> otherThreadsWrites{0};

BOOL WINAPI CountingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                              LPOVERLAPPED overlapped) {
  ++writeCalls;
  if (faultedThread != 0 && GetCurrentThreadId() != faultedThread) {
    ++otherThreadsWrites;
    return WriteFile(file, data, size, written, overlapped);
  }
  if (refuseNextWrite.exchange(false)) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  if (shortenNextWrite.exchange(false) && size > 1) size /= 2;
  return WriteFile(file, data, size, written, overlapped);
}

// --- A driver that lets another connection in, or holds a request ------------

// While the driver serves a request of `interruptedBlock`, it sends
// `interruptingCommand` on `interruptingBlock` once, as a host's other
// thread would between the request's two writes.
unsigned char* interruptedBlock = nullptr;
unsigned char* interruptingBlock = nullptr;
int32_t interruptingCommand = 0;

void InterruptOnce(unsigned char* block) {
  if (block != interruptedBlock || interruptingBlock == nullptr) return;
  unsigned char* other = interruptingBlock;
  interruptingBlock = nullptr;
  PutInt(other, BlockField::Command, interruptingCommand);
  TraceMainDispatcherEntry()(other);
}

// The driver holds every COMMIT until `releaseDriver` is set.
HANDLE releaseDriver = nullptr;

void HoldCommits(unsigned char* block) {
  if (GetInt(block, BlockField::Command) == DBI_COMMIT) WaitForSingleObject(releaseDriver, 20000);
}

class BufferedTraceTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    writeCalls = 0;
    faultedThread = 0;
    refuseNextWrite = false;
    shortenNextWrite = false;
  }
  void TearDown() override { SampleDriverSetCallHook(nullptr); }

  // Connects `request` with the buffer `kib` KiB (0: none).
  void ConnectBuffered(RequestBuilder& request, int kib) {
    ModuleHooks::SetProfileInt("BUFFER", kib);
    Connect(request);
  }
  void Prepare(RequestBuilder& request, const std::string& statement) {
    request.TextPointer(BlockField::FirstArgument, statement);
    Send(request, DBI_PREPARE);
    request.Pointer(BlockField::FirstArgument, nullptr);
  }

  // Two connections on one file, with the buffers given, through requests
  // whose outputs are short, long (a statement of `statementLength`) and
  // cut by the other connection's, to both ends. Returns the trace.
  std::string PlayTwoConnections(int bufferA, int bufferB, size_t statementLength) {
    DeleteFileA(tracePath.c_str());
    RequestBuilder& a = first_;
    RequestBuilder& b = second_;
    ConnectBuffered(a, bufferA);
    ConnectBuffered(b, bufferB);
    for (int round = 0; round < 40; ++round) {
      Prepare(a, "SELECT NAME FROM EMP -- round " + std::to_string(round));
      Send(b, DBI_COMMIT);
      Send(a, DBI_FETCHNEXT);
    }
    Prepare(b, "SELECT " + std::string(statementLength, 'x') + " FROM EMP");
    // B's whole request between A's title and A's timing: A's timing goes on
    // a reopened line.
    interruptedBlock = a.Block();
    interruptingBlock = b.Block();
    interruptingCommand = DBI_ROLLBACK;
    SampleDriverSetCallHook(&InterruptOnce);
    Send(a, DBI_COMMIT);
    SampleDriverSetCallHook(nullptr);
    Send(a, DBI_DISCONNECT);
    // The connection that made the buffer ends first: the other's outputs
    // still reach the file.
    Shutdown(a);
    Send(b, DBI_COMMIT);
    Shutdown(b);
    return Trace();
  }

  // The same blocks for every play, so that the line prefixes are the same.
  RequestBuilder first_, second_;
};

TEST_F(BufferedTraceTest, BuffersOfAnySizeTraceTheSameBytesInFewerWrites) {
  ScopedImportHook hook("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&CountingWriteFile));
  const size_t kLong = 3000;  // three times a buffer of 1 KiB
  std::string unbuffered = PlayTwoConnections(0, 0, kLong);
  int unbufferedWrites = writeCalls.exchange(0);
  // The interrupted COMMIT's title, with the other connection's line after it.
  ASSERT_NE(std::string::npos, unbuffered.find("): COMMIT:\r\n"));
  struct Case {
    const char* what;
    int bufferA, bufferB;
    bool fewerWrites;
  } cases[] = {
      {"both connections buffer", 64, 64, true},
      {"a buffer smaller than one request's output", 1, 1, true},
      {"only the first connection buffers", 64, 0, false},
      {"only the second connection buffers", 0, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string trace = PlayTwoConnections(c.bufferA, c.bufferB, kLong);
    int writes = writeCalls.exchange(0);
    EXPECT_TRUE(SameBytes(unbuffered, trace));
    // Some 250 writes without a buffer; with one, a write each time the
    // buffer fills, at the disconnect and shutdowns, and each time the
    // flusher finds bytes that waited since its last look.
    if (c.fewerWrites) {
      EXPECT_LT(writes * 4, unbufferedWrites) << writes << " writes";
    }
    EXPECT_EQ(0, OutstandingBlocks());
  }
}

// The disconnect writes what waits in the buffer, its own output with it.
TEST_F(BufferedTraceTest, ADisconnectWritesTheBuffer) {
  RequestBuilder request;
  ConnectBuffered(request, 64);
  Send(request, DBI_COMMIT);
  Send(request, DBI_DISCONNECT);
  EXPECT_TRUE(SameBytes(ConnectBytes(request) + "\r\n" + request.Prefix() + "COMMIT:" + kTimed +
                            "\r\n" + request.Prefix() + "DISCONNECT:" + kTimed,
                        Trace()));
  Shutdown(request);
}

// A request that never comes back from its driver still shows: the flusher
// writes its title while the driver holds it.
TEST_F(BufferedTraceTest, AHangingRequestsTitleReachesTheFileWhileItsDriverHoldsIt) {
  RequestBuilder request;
  ConnectBuffered(request, 64);
  releaseDriver = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SampleDriverSetCallHook(&HoldCommits);
  std::thread host([&] { Send(request, DBI_COMMIT); });
  const std::string title = ConnectBytes(request) + "\r\n" + request.Prefix() + "COMMIT:";
  std::string trace;
  ULONGLONG start = GetTickCount64();
  for (int waited = 0; waited < 5000 && trace != title; waited += 10) {
    Sleep(10);
    trace = Trace();
  }
  // How long it took, for the record: the bound above is what is tested.
  RecordProperty("title_in_file_after_ms", static_cast<int>(GetTickCount64() - start));
  SetEvent(releaseDriver);
  host.join();
  CloseHandle(releaseDriver);
  EXPECT_TRUE(SameBytes(title, trace)) << "within 5 s of the call";
  Shutdown(request);
}

// A buffer's write that the system refuses drops the buffer whole, and the
// next output that would go on the file's last line reopens its own; one
// cut short is finished by the writes that follow.
TEST_F(BufferedTraceTest, ARefusedOrShortBufferWriteIsTreatedAsAConnectionsOwnWrite) {
  ScopedImportHook hook("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&CountingWriteFile));
  faultedThread = GetCurrentThreadId();
  struct Case {
    const char* what;
    std::atomic<bool>* fault;
    bool kept;  // whether the buffer's bytes reach the file
  } cases[] = {
      {"refused", &refuseNextWrite, false},
      {"cut short", &shortenNextWrite, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The play takes a few milliseconds, well within the flusher's 100 ms;
    // when a stalled machine lets the flusher write in between, the play
    // is made again.
    for (int attempt = 1;; ++attempt) {
      DeleteFileA(tracePath.c_str());
      otherThreadsWrites = 0;
      RequestBuilder a, b;
      ConnectBuffered(a, 64);
      ConnectBuffered(b, 64);
      std::string before = Trace();
      // B disconnects while A's COMMIT is in its driver: the buffer, A's
      // title in it, is written then, and that write meets the fault.
      interruptedBlock = a.Block();
      interruptingBlock = b.Block();
      interruptingCommand = DBI_DISCONNECT;
      SampleDriverSetCallHook(&InterruptOnce);
      c.fault->store(true);
      Send(a, DBI_COMMIT);
      SampleDriverSetCallHook(nullptr);
      Send(a, DBI_DISCONNECT);
      const bool undisturbed = otherThreadsWrites == 0;
      const std::string trace = Trace();
      Shutdown(b);
      Shutdown(a);
      if (!undisturbed && attempt < 10) continue;
      std::string a_ = a.Prefix(), b_ = b.Prefix();
      std::string buffered = ConnectBytes(a) + ConnectBytes(b) + "\r\n" + a_ + "COMMIT:" + "\r\n" +
                             b_ + "DISCONNECT:" + kTimed;
      std::string expected = c.kept ? buffered : "";
      // The COMMIT's clock also timed the disconnect within it: 0.126 ms.
      expected += "\r\n" + a_ + "COMMIT: (0.126 MilliSeconds)\r\n" + a_ + "DISCONNECT:" + kTimed;
      EXPECT_TRUE(undisturbed) << "the flusher wrote during each of " << attempt << " plays";
      EXPECT_EQ("", before) << "nothing was written before the disconnect";
      EXPECT_TRUE(SameBytes(expected, trace));
      break;
    }
  }
  faultedThread = 0;
}

// BUFFER as WIN.INI holds it, read by the system itself: a number of 2^31
// or more, which the system reads as negative or wrapped, counts as the
// largest buffer, a negative one as none.
TEST_F(BufferedTraceTest, HugeBufferValuesCountAsTheLargestAndNegativeOnesAsNone) {
  ScopedImportHook hook("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&CountingWriteFile));
  ModuleHooks::SetProfilePassThrough(true);
  struct Case {
    const char* text;
    bool buffers;
  } cases[] = {
      {"64", true},         {"2147483648", true}, {"4294967295", true}, {"4294967360", true},
      {"99999999999", true}, {"-1", false},        {"-4294967295", false}, {"0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("BUFFER=") + c.text);
    ASSERT_TRUE(WriteProfileStringA("QXTRACE", "BUFFER", c.text));
    DeleteFileA(tracePath.c_str());
    faultedThread = GetCurrentThreadId();
    writeCalls = 0;
    otherThreadsWrites = 0;
    RequestBuilder request;
    Connect(request);
    Send(request, DBI_COMMIT);
    Send(request, DBI_DISCONNECT);
    // This thread's writes: with a buffer, the disconnect's alone.
    const int ownWrites = writeCalls - otherThreadsWrites;
    EXPECT_EQ(c.buffers, ownWrites == 1) << ownWrites << " writes";
    EXPECT_TRUE(SameBytes(ConnectBytes(request) + "\r\n" + request.Prefix() + "COMMIT:" + kTimed +
                              "\r\n" + request.Prefix() + "DISCONNECT:" + kTimed,
                          Trace()));
    Shutdown(request);
  }
  WriteProfileStringA("QXTRACE", "BUFFER", nullptr);
  ModuleHooks::SetProfilePassThrough(false);
  faultedThread = 0;
}

}  // namespace
