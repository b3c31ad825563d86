// Two trace files are two files, whatever the system says of them: two
// files of two volumes with the same number never share a lock or a
// buffer, even where the volumes have no serial, while one file of such a
// volume is still one to its connections; and a file whose disk stalls
// holds up neither another file's connection nor the flusher's writes of
// another file's buffer, not even while a buffer is made for it.

#include <winternl.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

// --- What the system tells of the files --------------------------------------

// Every file gets the number 7; its volume's serial is `serialA` for the
// file whose real number is `realNumberA`, `serialB` for any other. With
// `answerNothing` the system tells no file's volume.
std::atomic<DWORD> realNumberA{0};
std::atomic<DWORD> serialA{0}, serialB{0};
std::atomic<bool> answerNothing{false};
const DWORD kSharedNumber = 7;

BOOL WINAPI SameNumberFileInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  if (answerNothing) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (!GetFileInformationByHandle(file, information)) return FALSE;
  information->dwVolumeSerialNumber =
      information->nFileIndexLow == realNumberA ? serialA.load() : serialB.load();
  information->nFileIndexHigh = 0;
  information->nFileIndexLow = kSharedNumber;
  return TRUE;
}

// The same number where the module asks the file system itself, while
// `sameNumber` is set.
std::atomic<bool> sameNumber{true};
typedef NTSTATUS(NTAPI* QueryFileFunction)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                           FILE_INFORMATION_CLASS);
QueryFileFunction realQueryFile = nullptr;

// Set when the module asks a file's number, as a connection opens it.
HANDLE numberAsked = nullptr;

NTSTATUS NTAPI SameNumberQueryFile(HANDLE file, PIO_STATUS_BLOCK status, PVOID information,
                                   ULONG length, FILE_INFORMATION_CLASS kind) {
  NTSTATUS result = realQueryFile(file, status, information, length, kind);
  if (numberAsked != nullptr) SetEvent(numberAsked);
  if (result == 0 && sameNumber && kind == static_cast<FILE_INFORMATION_CLASS>(6) && length >= 8) {
    static_cast<LARGE_INTEGER*>(information)->QuadPart = kSharedNumber;
  }
  return result;
}

DWORD RealNumberOf(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_ALWAYS, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION information = {};
  GetFileInformationByHandle(file, &information);
  CloseHandle(file);
  return information.nFileIndexLow;
}

// --- A disk that stalls -------------------------------------------------------

// While `stalling` is set, a write that carries `stalledPrefix` waits until
// `stallReleased` is set, whichever thread makes it.
std::atomic<bool> stalling{false};
char stalledPrefix[32];
HANDLE stallReached = nullptr;
HANDLE stallReleased = nullptr;

BOOL WINAPI StallingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                              LPOVERLAPPED overlapped) {
  if (stalling && std::string(static_cast<const char*>(data), size).find(stalledPrefix) !=
                      std::string::npos) {
    SetEvent(stallReached);
    WaitForSingleObject(stallReleased, 60000);
  }
  return WriteFile(file, data, size, written, overlapped);
}

// The driver holds the request of `heldBlock` with command `heldCommand`
// until `driverReleased` is set.
unsigned char* heldBlock = nullptr;
int32_t heldCommand = 0;
HANDLE driverReleased = nullptr;

void HoldOneRequest(unsigned char* block) {
  if (block == heldBlock && GetInt(block, BlockField::Command) == heldCommand) {
    WaitForSingleObject(driverReleased, 60000);
  }
}

// Bounds on every wait, generous, only so that a module that holds a
// connection fails the test rather than hangs it; nothing here is timed.
const DWORD kBound = 10000;

class SeparateFilesTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    fileA = TestFilePath("-a.log");
    fileB = TestFilePath("-b.log");
    DeleteFileA(fileA.c_str());
    DeleteFileA(fileB.c_str());
    stalling = false;
    stallReached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    stallReleased = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    driverReleased = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    SetEvent(stallReleased);
    SetEvent(driverReleased);
    SampleDriverSetCallHook(nullptr);
    stalling = false;
    for (HANDLE event : {stallReached, stallReleased, driverReleased}) CloseHandle(event);
  }

  void ConnectTo(RequestBuilder& request, const std::string& file, int bufferKiB) {
    ModuleHooks::SetProfileInt("BUFFER", bufferKiB);
    QxvmStubSetSetting("database", "DBTraceFile", file.c_str());
    Connect(request);
  }

  // A titled request's lines: its title, then its timing, on a reopened
  // line where the connection takes its line for unknown.
  static std::string Titled(RequestBuilder& request, const std::string& title, bool reopened) {
    std::string line = "\r\n" + request.Prefix() + title + ":";
    return line + (reopened ? line : "") + kTimed;
  }
  std::string Connected(RequestBuilder& request, bool reopened) {
    return "\r\n" + BannerBytes() + Titled(request, "CONNECT TO TRACE SAMPLE", reopened);
  }

  static void StallWritesOf(RequestBuilder& request) {
    snprintf(stalledPrefix, sizeof stalledPrefix, "%s", request.Prefix().c_str());
    stalling = true;
  }

  std::string fileA, fileB;
};

// Two files with one number: each connection's lines go to its own file,
// with or without a buffer; and while A's disk stalls, B's requests go on.
TEST_F(SeparateFilesTest, TwoFilesWithOneNumberShareNeitherLockNorBuffer) {
  ScopedImportHook information("kernel32.dll", "GetFileInformationByHandle",
                               reinterpret_cast<void*>(&SameNumberFileInformation));
  ScopedImportHook query("ntdll.dll", "NtQueryInformationFile",
                         reinterpret_cast<void*>(&SameNumberQueryFile));
  realQueryFile = query.Original<QueryFileFunction>();
  ScopedImportHook write("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&StallingWriteFile));
  struct Case {
    const char* what;
    DWORD serialA, serialB;
    bool answerNothing;
    // Whether the outputs of both after B's connect take their lines for
    // unknown: the two may be one file.
    bool reopened;
  } cases[] = {
      {"two volumes whose serials are 0", 0, 0, false, true},
      {"two volumes with serials of their own", 0x1234, 0x5678, false, false},
      {"the system tells the volume of neither file", 0, 0, true, true},
  };
  for (const Case& c : cases) {
    for (int bufferKiB : {0, 64}) {
      SCOPED_TRACE(std::string(c.what) + ", BUFFER=" + std::to_string(bufferKiB));
      DeleteFileA(fileA.c_str());
      DeleteFileA(fileB.c_str());
      realNumberA = RealNumberOf(fileA);
      serialA = c.serialA;
      serialB = c.serialB;
      answerNothing = c.answerNothing;
      ResetEvent(stallReached);
      ResetEvent(stallReleased);
      RequestBuilder a, b;
      ConnectTo(a, fileA, bufferKiB);
      ConnectTo(b, fileB, bufferKiB);
      // A's COMMIT stalls in its write (without a buffer, that write is
      // A's own); B's COMMIT must not wait for it.
      StallWritesOf(a);
      std::thread hostA([&] { Send(a, DBI_COMMIT); });
      bool stalled = bufferKiB != 0 || WaitForSingleObject(stallReached, kBound) == WAIT_OBJECT_0;
      HANDLE bDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      std::thread hostB([&] {
        Send(b, DBI_COMMIT);
        SetEvent(bDone);
      });
      bool bWentOn = WaitForSingleObject(bDone, kBound) == WAIT_OBJECT_0;
      stalling = false;
      SetEvent(stallReleased);
      hostA.join();
      hostB.join();
      CloseHandle(bDone);
      EXPECT_TRUE(stalled) << "A's write never came";
      EXPECT_TRUE(bWentOn) << "B's connection waited for A's file";
      Send(a, DBI_DISCONNECT);
      Send(b, DBI_DISCONNECT);
      EXPECT_TRUE(SameBytes(Connected(a, false) + Titled(a, "COMMIT", c.reopened) +
                                Titled(a, "DISCONNECT", c.reopened),
                            ReadFileBytes(fileA)));
      EXPECT_TRUE(SameBytes(Connected(b, c.reopened) + Titled(b, "COMMIT", c.reopened) +
                                Titled(b, "DISCONNECT", c.reopened),
                            ReadFileBytes(fileB)));
      Shutdown(a);
      Shutdown(b);
    }
  }
  answerNothing = false;
}

// Connections on one file of a volume without a serial share its record
// all the same, told by the file's name: their lines are as on any file,
// with one buffer.
TEST_F(SeparateFilesTest, OneFileOfAVolumeWithoutASerialIsOneFileToItsConnections) {
  ScopedImportHook information("kernel32.dll", "GetFileInformationByHandle",
                               reinterpret_cast<void*>(&SameNumberFileInformation));
  serialA = 0;
  serialB = 0;
  for (int bufferKiB : {0, 64}) {
    SCOPED_TRACE("BUFFER=" + std::to_string(bufferKiB));
    DeleteFileA(fileA.c_str());
    RequestBuilder a, b;
    ConnectTo(a, fileA, bufferKiB);
    ConnectTo(b, fileA, bufferKiB);
    Send(a, DBI_COMMIT);
    Send(b, DBI_COMMIT);
    Send(a, DBI_DISCONNECT);
    Send(b, DBI_DISCONNECT);
    EXPECT_TRUE(SameBytes(ConnectBytes(a) + ConnectBytes(b) + Titled(a, "COMMIT", false) +
                              Titled(b, "COMMIT", false) + Titled(a, "DISCONNECT", false) +
                              Titled(b, "DISCONNECT", false),
                          ReadFileBytes(fileA)));
    Shutdown(a);
    Shutdown(b);
  }
}

// While the flusher's write of A's buffer stalls, B's buffer is still
// written by the flusher: an output of B, and the title of a request that
// hangs in B's driver, reach B's file; A's buffer is written once.
TEST_F(SeparateFilesTest, AStalledBufferWriteHoldsUpNoOtherFilesBuffer) {
  ScopedImportHook write("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&StallingWriteFile));
  RequestBuilder a, b;
  ConnectTo(a, fileA, 64);
  ConnectTo(b, fileB, 64);
  StallWritesOf(a);
  Send(a, DBI_COMMIT);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(stallReached, kBound))
      << "the flusher never wrote A's buffer";

  Send(b, DBI_COMMIT);
  heldBlock = b.Block();
  heldCommand = DBI_ROLLBACK;
  SampleDriverSetCallHook(&HoldOneRequest);
  std::thread hostB([&] { Send(b, DBI_ROLLBACK); });
  const std::string expectedB =
      Connected(b, false) + Titled(b, "COMMIT", false) + "\r\n" + b.Prefix() + "ROLLBACK:";
  std::string traceB;
  ULONGLONG start = GetTickCount64();
  for (DWORD waited = 0; waited < kBound && traceB != expectedB; waited += 10) {
    Sleep(10);
    traceB = ReadFileBytes(fileB);
  }
  // For the record; the bound is what is tested.
  RecordProperty("healthy_file_written_after_ms", static_cast<int>(GetTickCount64() - start));
  EXPECT_TRUE(SameBytes(expectedB, traceB)) << "B's buffer waited for A's stalled write";
  SetEvent(driverReleased);
  hostB.join();
  SampleDriverSetCallHook(nullptr);
  stalling = false;
  SetEvent(stallReleased);

  Send(a, DBI_DISCONNECT);
  Send(b, DBI_DISCONNECT);
  EXPECT_TRUE(SameBytes(Connected(a, false) + Titled(a, "COMMIT", false) +
                            Titled(a, "DISCONNECT", false),
                        ReadFileBytes(fileA)));
  EXPECT_TRUE(SameBytes(expectedB + kTimed + Titled(b, "DISCONNECT", false), ReadFileBytes(fileB)));
  Shutdown(a);
  Shutdown(b);
}

// A buffer made for a file while another connection's write to it stalls
// waits for that file alone: the flusher still writes the other files'
// buffers.
TEST_F(SeparateFilesTest, ABufferMadeWhileItsFileStallsHoldsUpNoOtherFilesBuffer) {
  ScopedImportHook query("ntdll.dll", "NtQueryInformationFile",
                         reinterpret_cast<void*>(&SameNumberQueryFile));
  realQueryFile = query.Original<QueryFileFunction>();
  sameNumber = false;
  ScopedImportHook write("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&StallingWriteFile));
  RequestBuilder b, unbuffered, buffered;
  ConnectTo(b, fileB, 64);
  ConnectTo(unbuffered, fileA, 0);
  StallWritesOf(unbuffered);
  std::thread stalledHost([&] { Send(unbuffered, DBI_COMMIT); });
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(stallReached, kBound));
  // The second connection to A asks for a buffer, which A's file has not.
  ModuleHooks::SetProfileInt("BUFFER", 64);
  QxvmStubSetSetting("database", "DBTraceFile", fileA.c_str());
  numberAsked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread bufferedHost([&] { Connect(buffered); });
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(numberAsked, kBound));
  Sleep(100);  // into the making of the buffer, which no timing depends on

  Send(b, DBI_COMMIT);
  const std::string expectedB = Connected(b, false) + Titled(b, "COMMIT", false);
  std::string traceB;
  for (DWORD waited = 0; waited < kBound && traceB != expectedB; waited += 10) {
    Sleep(10);
    traceB = ReadFileBytes(fileB);
  }
  EXPECT_TRUE(SameBytes(expectedB, traceB)) << "B's buffer waited for A's stalled write";
  stalling = false;
  SetEvent(stallReleased);
  stalledHost.join();
  bufferedHost.join();
  CloseHandle(numberAsked);
  numberAsked = nullptr;
  sameNumber = true;
  for (RequestBuilder* request : {&b, &unbuffered, &buffered}) Shutdown(*request);
}

}  // namespace
