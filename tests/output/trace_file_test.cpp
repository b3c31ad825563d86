// Where the trace goes, how the file is opened and written, and what the
// user is told.

#include <string>

#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

const char kNoticeCaption[] = "Database Trace";
const char kNoticeStart[] = "Database Trace is Enabled.\nOutput will be written to file ";
const char kFileError[] = "Error creating/opening the specified trace file.";

// The Windows directory the module is given, and the names it opened.
std::string windowsDirectory;
// SetUp clears this list and resets redirectTo, but windowsDirectory and lastOpen keep what an
// earlier test left, so a test has to fill them before it relies on them.
std::vector<std::string> openedNames;
std::string redirectTo;
struct OpenArguments {
  DWORD access, share, disposition, flags;
  bool security, templateFile;
} lastOpen;

// Keeps the contract of GetWindowsDirectoryA: on success the length without the terminator,
// otherwise the size needed with it and an untouched buffer. "C:\WINDOWS" returns 10 if size is at
// least 11, and 11 if it is smaller.
UINT WINAPI FixedWindowsDirectory(LPSTR buffer, UINT size) {
  if (windowsDirectory.size() + 1 > size) return static_cast<UINT>(windowsDirectory.size() + 1);
  memcpy(buffer, windowsDirectory.c_str(), windowsDirectory.size() + 1);
  return static_cast<UINT>(windowsDirectory.size());
}

// Records the name and opens the test's own file instead, so that nothing is
// created in the directories the module was given.
HANDLE WINAPI RedirectedCreateFileA(LPCSTR name, DWORD access, DWORD share,
                                    LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                    HANDLE templateFile) {
  // The name is recorded before the open is tried, so an attempt that fails is listed too.
  openedNames.push_back(name);
  lastOpen = OpenArguments{access, share, disposition, flags, security != 0, templateFile != 0};
  // Apart from the name, the arguments pass through unchanged, so the substitute file is opened in
  // the mode the module asked for.
  return CreateFileA(redirectTo.c_str(), access, share, security, disposition, flags, templateFile);
}

class TraceFileTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    openedNames.clear();
    // With tracePath as the target, Trace() reads what the module wrote, whatever name it asked
    // for.
    redirectTo = tracePath;
  }
  BoxRecord Notice(const std::string& name) {
    return BoxRecord{kNoticeStart + name, kNoticeCaption,
                     MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL};
  }
  BoxRecord FileError() {
    return BoxRecord{kFileError, "Error", MB_OK | MB_ICONHAND | MB_SYSTEMMODAL};
  }
  // Compares the whole list in order, so an extra, missing or swapped box fails the test.
  void ExpectBoxes(const std::vector<BoxRecord>& expected) {
    std::vector<BoxRecord> boxes = ModuleHooks::Boxes();
    // A size mismatch has to leave the helper here, since the loop indexes expected by the size of
    // boxes. ASSERT_EQ returns from this helper only; the calling test goes on.
    ASSERT_EQ(expected.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(expected[i].text, boxes[i].text) << "box " << i;
      EXPECT_EQ(expected[i].caption, boxes[i].caption) << "box " << i;
      EXPECT_EQ(expected[i].style, boxes[i].style) << "box " << i;
    }
  }
};

struct DefaultNameCase {
  const char* directory;
  const char* name;
};

class DefaultTraceFileTest : public TraceFileTest,
                             public ::testing::WithParamInterface<DefaultNameCase> {};

TEST_P(DefaultTraceFileTest, WithoutASettingTheTraceGoesToTheWindowsDirectory) {
  const DefaultNameCase& c = GetParam();
  QxvmStubSetSetting("database", "DBTraceFile", nullptr);
  windowsDirectory = c.directory;
  ScopedImportHook directory("kernel32.dll", "GetWindowsDirectoryA",
                             reinterpret_cast<void*>(&FixedWindowsDirectory));
  ScopedImportHook open("kernel32.dll", "CreateFileA",
                        reinterpret_cast<void*>(&RedirectedCreateFileA));
  RequestBuilder request;
  Connect(request);
  // Comparing whole vectors also proves that the file was opened once, not just that the right
  // name occurs.
  EXPECT_EQ(std::vector<std::string>{c.name}, openedNames);
  ExpectBoxes({Notice(c.name)});
  EXPECT_TRUE(SameBytes(ConnectBytes(request), Trace()));
  Shutdown(request);
}

// The first directory has no backslash at its end and gets one. The other two already end in one,
// so the name follows directly: "C:\" gives "C:\qxtrace.log", not "C:\\qxtrace.log".
INSTANTIATE_TEST_SUITE_P(
    Directories, DefaultTraceFileTest,
    ::testing::Values(DefaultNameCase{"C:\\WINDOWS", "C:\\WINDOWS\\qxtrace.log"},
                      DefaultNameCase{"C:\\", "C:\\qxtrace.log"},
                      DefaultNameCase{"D:\\trace dir\\", "D:\\trace dir\\qxtrace.log"}));

TEST_F(TraceFileTest, FileIsOpenedForAppendingOnlyAndShared) {
  ScopedImportHook open("kernel32.dll", "CreateFileA",
                        reinterpret_cast<void*>(&RedirectedCreateFileA));
  RequestBuilder request;
  Connect(request);
  EXPECT_EQ(std::vector<std::string>{tracePath}, openedNames);
  // Appending only, so that the system itself puts every write at the end.
  EXPECT_EQ(static_cast<DWORD>(FILE_APPEND_DATA), lastOpen.access);
  EXPECT_EQ(static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE), lastOpen.share);
  EXPECT_EQ(static_cast<DWORD>(OPEN_ALWAYS), lastOpen.disposition);
  EXPECT_EQ(0x08000080u, lastOpen.flags);
  EXPECT_FALSE(lastOpen.security);
  EXPECT_FALSE(lastOpen.templateFile);
  Shutdown(request);
}

TEST_F(TraceFileTest, WindowsDirectoryTooLongForTheNameMeansNoTrace) {
  QxvmStubSetSetting("database", "DBTraceFile", nullptr);
  // This makes 253 characters, which fit in MAX_PATH (260) on their own. With the 12 of
  // "\qxtrace.log" the name would need 265, so it is the joined name that is too long.
  windowsDirectory = "C:\\" + std::string(250, 'w');
  ScopedImportHook directory("kernel32.dll", "GetWindowsDirectoryA",
                             reinterpret_cast<void*>(&FixedWindowsDirectory));
  ScopedImportHook open("kernel32.dll", "CreateFileA",
                        reinterpret_cast<void*>(&RedirectedCreateFileA));
  RequestBuilder request;
  Connect(request);
  // The failure comes before any attempt to open, and the error box stands alone because there is
  // no name for a notice to show.
  EXPECT_TRUE(openedNames.empty());
  ExpectBoxes({FileError()});
  EXPECT_EQ(1, SampleDriverRequestCount()) << "the connection goes on untraced";
  Shutdown(request);
  EXPECT_EQ(0, OutstandingBlocks());
}

TEST_F(TraceFileTest, DoubleByteDirectoryEndingInA5CTrailByteGetsABackslash) {
  // In code page 932 the bytes 95 5C form one character. Under another code page they could mean
  // something else and the expected name would prove nothing, so the test stops here.
  ASSERT_EQ(932u, GetACP());
  QxvmStubSetSetting("database", "DBTraceFile", nullptr);
  windowsDirectory = "C:\\\x95\x5C";  // the last character's trail byte is 0x5C
  ScopedImportHook directory("kernel32.dll", "GetWindowsDirectoryA",
                             reinterpret_cast<void*>(&FixedWindowsDirectory));
  ScopedImportHook open("kernel32.dll", "CreateFileA",
                        reinterpret_cast<void*>(&RedirectedCreateFileA));
  RequestBuilder request;
  Connect(request);
  // A check of the last byte alone would take 5C for a separator and append "qxtrace.log"
  // directly. The expected name has a real backslash after the two-byte character.
  EXPECT_EQ(std::vector<std::string>{"C:\\\x95\x5C\\qxtrace.log"}, openedNames);
  Shutdown(request);
}

TEST_F(TraceFileTest, RelativeSettingIsUsedAsItIs) {
  char directory[MAX_PATH];
  GetCurrentDirectoryA(sizeof directory, directory);
  std::string relative = "relative-trace.log";
  std::string absolute = std::string(directory) + "\\" + relative;
  // The file is opened for appending, so a leftover from an earlier run would stay in front of the
  // banner and the check for offset 0 would fail.
  DeleteFileA(absolute.c_str());
  QxvmStubSetSetting("database", "DBTraceFile", relative.c_str());
  RequestBuilder request;
  Connect(request);
  Shutdown(request);
  // The notice repeats the setting as given; only the system resolves it against the current
  // directory, which is where the file is then read.
  ExpectBoxes({Notice(relative)});
  EXPECT_EQ(0u, ReadFileBytes(absolute).find("\r\n" + BannerBytes()));
  DeleteFileA(absolute.c_str());
}

TEST_F(TraceFileTest, ExistingFileKeepsItsContentAndTheTraceFollows) {
  WriteFileBytes(tracePath, "earlier trace");
  RequestBuilder request;
  Connect(request);
  Shutdown(request);
  // The earlier text has no line end of its own. The CR LF in front of the banner is what starts
  // the trace on a new line.
  EXPECT_EQ(0u, Trace().find("earlier trace\r\n" + BannerBytes()));
}

TEST_F(TraceFileTest, NoticeNamesTheFileBeforeItIsOpened) {
  // Starts as true so that the test fails if the observer is never called.
  bool fileExistedAtNotice = true;
  ModuleHooks::SetBoxObserver([&](const BoxRecord&) {
    fileExistedAtNotice = GetFileAttributesA(tracePath.c_str()) != INVALID_FILE_ATTRIBUTES;
  });
  RequestBuilder request;
  Connect(request);
  ExpectBoxes({Notice(tracePath)});
  EXPECT_FALSE(fileExistedAtNotice);
  Shutdown(request);
}

struct FirstRequestCase {
  int32_t command;
  bool notice;
};

class NoticeTest : public TraceFileTest, public ::testing::WithParamInterface<FirstRequestCase> {};

TEST_P(NoticeTest, IsShownUnlessTheFirstRequestIsNoticeFree) {
  const FirstRequestCase& c = GetParam();
  RequestBuilder request;
  request.HeldText(BlockField::DbmsName, "TRACE SAMPLE");
  // The command is sent directly, without Connect, because the request under test has to be the
  // first one of the connection.
  Send(request, c.command);
  EXPECT_EQ(c.notice ? 1u : 0u, ModuleHooks::Boxes().size()) << "first request " << c.command;
  // The banner is expected in both cases: a notice-free first request suppresses the box, not the
  // trace.
  EXPECT_EQ(0u, Trace().find("\r\n" + BannerBytes())) << "first request " << c.command;
  // Some of these commands may leave no context behind, and then there is nothing to shut down.
  if (ContextOf(request) != nullptr) Shutdown(request);
}

// The host's commands 277 and 278 have no name.
INSTANTIATE_TEST_SUITE_P(
    FirstRequests, NoticeTest,
    ::testing::Values(
        FirstRequestCase{DBI_DYN_EXECUTE, false}, FirstRequestCase{DBI_CURSOR_CONNECT, false},
        FirstRequestCase{DBI_CURSOR_CONNECTION, false}, FirstRequestCase{DBI_CURSOR_LOGIN, false},
        FirstRequestCase{DBI_START_TEMPORARY_CONNECT, false}, FirstRequestCase{277, false},
        FirstRequestCase{278, false}, FirstRequestCase{DBI_CONNECT, true},
        FirstRequestCase{DBI_DIALOG_CONNECT, true}, FirstRequestCase{DBI_COMMIT, true},
        FirstRequestCase{DBI_SHUTDOWN_INTERFACE, true}, FirstRequestCase{0, true}));

TEST_F(TraceFileTest, FileThatCannotBeOpenedIsReportedAfterTheNotice) {
  // The directories in this path are not created. OPEN_ALWAYS creates a missing file but no
  // missing directory, so the open fails.
  std::string name = TestFilePath("-missing") + "\\no\\trace.log";
  QxvmStubSetSetting("database", "DBTraceFile", name.c_str());
  RequestBuilder request;
  Connect(request);
  ExpectBoxes({Notice(name), FileError()});
  // A failed open must not disturb the connection: the connect and this commit both reach the
  // driver, which makes two requests.
  Send(request, DBI_COMMIT);
  EXPECT_EQ(2, SampleDriverRequestCount());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(name.c_str()));
  Shutdown(request);
  EXPECT_EQ(0, OutstandingBlocks());

  // A notice-free first request shows the error box alone.
  ModuleHooks::ClearBoxes();
  request.HeldText(BlockField::DbmsName, "TRACE SAMPLE");
  // After the shutdown the same request block starts afresh, so this counts as a first request
  // again.
  Send(request, DBI_CURSOR_CONNECT);
  ExpectBoxes({FileError()});
  Shutdown(request);
}

TEST_F(TraceFileTest, DirectoryInThePlaceOfTheFileIsReported) {
  std::string name = TestFilePath("-directory");
  // The result is not checked, as a directory left by an earlier run serves equally well.
  // CreateFileA cannot open a directory without FILE_FLAG_BACKUP_SEMANTICS.
  CreateDirectoryA(name.c_str(), 0);
  QxvmStubSetSetting("database", "DBTraceFile", name.c_str());
  RequestBuilder request;
  Connect(request);
  ExpectBoxes({Notice(name), FileError()});
  Shutdown(request);
}

TEST_F(TraceFileTest, NoticeHoldsANameOf259CharactersInABlockOfItsSize) {
  std::string name = TestFilePath("-");
  // Pads the name to 259 characters, the most that MAX_PATH allows beside the terminator. A base
  // of 60 characters gets 195 fillers and ".log"; the base must not exceed 255, or the unsigned
  // subtraction wraps.
  name += std::string(259 - name.size() - 4, 'n') + ".log";
  ASSERT_EQ(259u, name.size());
  DeleteFileA(name.c_str());
  QxvmStubSetSetting("database", "DBTraceFile", name.c_str());
  RequestBuilder request;
  Connect(request);
  ExpectBoxes({Notice(name)});
  std::vector<uint32_t> heapSizes;
  HostCall call;
  for (int i = 0; QxvmStubGetCall(i, &call); ++i) {
    if (call.service == kHostHeapAllocate) {
      heapSizes.push_back(call.args[1]);
      EXPECT_EQ(0x5EED0001u, call.args[0]) << "the request block's host heap";
      EXPECT_EQ(0u, call.args[2]);
    }
  }
  // One heap block is expected, of exactly the text and its terminator: 58 characters of fixed
  // text, 259 of name and 1 make 318.
  EXPECT_EQ(std::vector<uint32_t>{static_cast<uint32_t>(Notice(name).text.size() + 1)}, heapSizes);
  // Checked before the shutdown, so the notice's block has to be freed once the box was shown, not
  // at the end of the connection.
  EXPECT_EQ(0, OutstandingHeapBlocks());
  EXPECT_EQ(0u, ReadFileBytes(name).find("\r\n" + BannerBytes()));
  Shutdown(request);
  DeleteFileA(name.c_str());
}

TEST_F(TraceFileTest, NoHostMemoryForTheNameOrTheNoticeStillTraces) {
  // The allocations of a new connection: the context, the writer, the copy of the name.
  QxvmStubFailAllocations(3, 0);
  // The notice's heap block is refused as well, yet the complete notice is still expected below.
  QxvmStubFailHeapAllocations(1, 0);
  RequestBuilder request;
  Connect(request);
  ExpectBoxes({Notice(tracePath)});
  HostCall call;
  int allocations = 0;
  for (int i = 0; QxvmStubGetCall(i, &call); ++i) {
    // Heap requests are a different service and are skipped, so they do not shift the count that
    // finds the third block.
    if (call.service != kHostAllocate) continue;
    if (++allocations == 3) {
      EXPECT_EQ(tracePath.size() + 1, call.args[0]) << "the third block is the name's copy";
      EXPECT_EQ(0u, call.result);
    }
  }
  Shutdown(request);
  EXPECT_TRUE(SameBytes(
      ConnectBytes(request) + "\r\n" + request.Prefix() + "SHUTDOWN DATABASE INTERFACE:" + kTimed,
      Trace()));
  EXPECT_EQ(0, OutstandingBlocks());
  // The copy of the name was never allocated, so the cleanup must neither leak the other blocks
  // nor free one it does not have.
  EXPECT_EQ(0, Balance().badFrees);
}

TEST_F(TraceFileTest, NoMemoryForTheWriterMeansNoTraceAndNoBoxes) {
  // The second allocation is the writer. Without it there is no notice, no error box and no file,
  // while both requests still reach the driver.
  QxvmStubFailAllocations(2, 0);
  RequestBuilder request;
  Connect(request);
  Send(request, DBI_COMMIT);
  EXPECT_TRUE(ModuleHooks::Boxes().empty());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(tracePath.c_str()));
  EXPECT_EQ(2, SampleDriverRequestCount());
  Shutdown(request);
  EXPECT_EQ(0, OutstandingBlocks());
}

// Number of writes still to be refused. Set to 1, the first decrement gives 0 and refuses, the
// next gives -1 and lets the write through; at 0 nothing is refused.
LONG failWrites = 0;
BOOL WINAPI FailingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                             LPOVERLAPPED overlapped) {
  if (InterlockedDecrement(&failWrites) >= 0) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return WriteFile(file, data, size, written, overlapped);
}

// The line the refused write would have opened is missing, so the timing
// goes on a line it reopens rather than on the request before.
TEST_F(TraceFileTest, RefusedWriteIsDroppedAndTheNextOneTriesAgainOnALineOfItsOwn) {
  RequestBuilder request;
  Connect(request);
  std::string before = Trace();
  {
    // The hook lives only for this block, so the connect before it and the shutdown after it write
    // normally.
    ScopedImportHook hook("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&FailingWriteFile));
    failWrites = 1;  // the title line of the commit
    Send(request, DBI_COMMIT);
  }
  EXPECT_TRUE(SameBytes(before + "\r\n" + request.Prefix() + "COMMIT:" + kTimed, Trace()));
  EXPECT_EQ(2, SampleDriverRequestCount());
  Shutdown(request);
}

TEST_F(TraceFileTest, TwoConnectionsShareTheFile) {
  RequestBuilder first;
  RequestBuilder second;
  Connect(first);
  Connect(second);
  Send(first, DBI_COMMIT);
  Send(second, DBI_ROLLBACK);
  Shutdown(first);
  Shutdown(second);
  std::string trace = Trace();
  // The prefix tells the connections apart. Searching for each line, rather than comparing the
  // whole trace, leaves their order in the file open.
  EXPECT_NE(std::string::npos, trace.find("\r\n" + first.Prefix() + "COMMIT:" + kTimed));
  EXPECT_NE(std::string::npos, trace.find("\r\n" + second.Prefix() + "ROLLBACK:" + kTimed));
  // One notice for each connection, even though both name the same file.
  EXPECT_EQ(2u, ModuleHooks::Boxes().size());
}

}  // namespace
