// I/O faults: a trace file that cannot be created, and writes that the
// system refuses. Whatever the file layer does, every request of the whole
// session goes through to the driver, the user is told once per connection
// when the file cannot be had, no block is leaked, and a refused write costs
// exactly its own piece: the next write tries again, and nothing written
// before is damaged.

#include <limits.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "faults/fault_figures.h"
#include "faults/whole_session.h"
#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

const char kNoticeStart[] = "Database Trace is Enabled.\nOutput will be written to file ";
const char kFileError[] = "Error creating/opening the specified trace file.";
const char kEarlier[] = "an earlier connection's trace";

// The module's writes, counted; the ones from `failFrom` to `failTo` (1 is
// the first) are refused as a full disk refuses them. With `pieces` set,
// every piece handed to the system is kept.
struct WritePlan {
  long calls = 0;
  long failFrom = 0;
  long failTo = -1;
  std::vector<std::string>* pieces = nullptr;
} writePlan;

BOOL WINAPI PlannedWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                             LPOVERLAPPED overlapped) {
  long call = ++writePlan.calls;
  if (writePlan.pieces != nullptr) writePlan.pieces->emplace_back(static_cast<const char*>(data), size);
  if (call >= writePlan.failFrom && call <= writePlan.failTo) {
    if (written != nullptr) *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return WriteFile(file, data, size, written, overlapped);
}

DWORD refusedOpenError = 0;
HANDLE WINAPI RefusedCreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(refusedOpenError);
  return INVALID_HANDLE_VALUE;
}

UINT WINAPI NoWindowsDirectory(LPSTR buffer, UINT size) {
  if (size > 0) buffer[0] = 0;
  return 0;
}

class IoFaultTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    ForgetFigures(FiguresName());
  }
  static std::string FiguresName() {
    return std::string("20-io-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  // Plays the whole session, always on the same block so that every play
  // writes the same prefixes; returns how many of its requests reached the
  // driver.
  int PlaySession() {
    SampleDriverReset();
    ModuleHooks::ClearBoxes();
    memset(request.Block(), 0, RequestBuilder::kSize);
    request.Int(host::kHostHeap, 0x5EED0001);
    WholeSession session(request.Block());
    for (int step = 0; step < WholeSession::StepCount(); ++step) session.Send(step);
    EXPECT_EQ(nullptr, ContextOf(request));
    return SampleDriverRequestCount();
  }
  RequestBuilder request;

  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const BoxRecord& box : ModuleHooks::Boxes()) texts.push_back(box.text);
    return texts;
  }
};

// The whole session with the Nth write refused, for every N: alone, three
// in a row (a disk that fills and is freed again), and every write from the
// Nth on (a disk that stays full).
TEST_F(IoFaultTest, EveryWriteOfTheSessionRefusedInTurn) {
  std::vector<std::string> pieces;
  WriteFileBytes(tracePath, kEarlier);
  {
    ScopedImportHook hook("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&PlannedWriteFile));
    writePlan = WritePlan();
    writePlan.pieces = &pieces;
    ASSERT_EQ(WholeSession::StepCount(), PlaySession());
  }
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  ASSERT_TRUE(SameBytes(kEarlier + all, Trace())) << "the pieces are the whole trace";
  const long writes = static_cast<long>(pieces.size());

  struct Mode {
    const char* what;
    long failed;  // writes refused from the Nth on
  } modes[] = {
      {"one write refused (the Nth), whole session", 1},
      {"three writes in a row refused (the Nth to the N+2th), whole session", 3},
      {"every write from the Nth on refused (a full disk), whole session", LONG_MAX},
  };
  std::vector<FigureRow> rows;
  for (const Mode& mode : modes) {
    FigureRow row;
    row.area = "I/O faults";
    row.what = mode.what;
    for (long nth = 1; nth <= writes; ++nth) {
      SCOPED_TRACE(std::string(mode.what) + ", N = " + std::to_string(nth));
      WriteFileBytes(tracePath, kEarlier);
      HostBalance before = Balance();
      int delivered;
      {
        ScopedImportHook hook("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&PlannedWriteFile));
        writePlan = WritePlan();
        writePlan.failFrom = nth;
        writePlan.failTo = mode.failed == LONG_MAX ? LONG_MAX : nth + mode.failed - 1;
        delivered = PlaySession();
      }
      std::string expected = kEarlier;
      for (long i = 1; i <= writes; ++i) {
        if (i < writePlan.failFrom || i > writePlan.failTo) expected += pieces[i - 1];
      }
      std::string trace = Trace();
      EXPECT_TRUE(SameBytes(expected, trace));
      EXPECT_EQ(writes, writePlan.calls) << "after a refused write the next one is tried";
      EXPECT_EQ(WholeSession::StepCount(), delivered);
      HostBalance after = Balance();
      int leaked = after.outstanding - before.outstanding + after.heapOutstanding - before.heapOutstanding;
      int bad = after.badFrees - before.badFrees + after.heapBadFrees - before.heapBadFrees;
      EXPECT_EQ(0, leaked);
      EXPECT_EQ(0, bad);
      ++row.times;
      row.linesLost += CountLinesLost(expected, trace);
      row.blocksLeaked += leaked;
      row.badFrees += bad;
    }
    row.note = "N = 1 to " + std::to_string(writes) +
               "; each time exactly the refused pieces were missing, every request reached the driver";
    rows.push_back(row);
  }
  RecordFigures(FiguresName(), rows);
}

// The trace file cannot be had, for reasons of the disk's or of the name's.
// Each connection tells the user (after the notice, where there is one) and
// goes on untraced; once the cause is gone the next connection traces.
TEST_F(IoFaultTest, TraceFileThatCannotBeCreated) {
  std::string missingDirectory = TestFilePath("-missing") + "\\no\\trace.log";
  std::string directoryInItsPlace = TestFilePath("-directory");
  CreateDirectoryA(directoryInItsPlace.c_str(), 0);
  std::string longMissing = TestFilePath("-gone\\");
  longMissing += std::string(259 - longMissing.size() - 4, 'n') + ".log";

  struct Case {
    const char* what;
    std::string name;        // the configured trace file name; "" for none
    DWORD refusedWith;       // the error CreateFileA gives, 0 for the system's own answer
    bool holdExclusively;    // the file is open elsewhere without sharing
    bool noWindowsDirectory;
  };
  std::vector<Case> cases = {
      {"its directory is missing", missingDirectory, 0, false, false},
      {"its name is not valid (<>|)", TestFilePath("-bad<>|name.log"), 0, false, false},
      {"its name holds a control character", TestFilePath("-bad\x01name.log"), 0, false, false},
      {"its name ends in a backslash", TestFilePath("-folder") + "\\", 0, false, false},
      {"a directory stands in its place", directoryInItsPlace, 0, false, false},
      {"a 259-character name in a missing directory", longMissing, 0, false, false},
      {"it is open elsewhere without sharing", tracePath, 0, true, false},
      {"access is denied", tracePath, ERROR_ACCESS_DENIED, false, false},
      {"the disk is full", tracePath, ERROR_DISK_FULL, false, false},
      {"no handles are left", tracePath, ERROR_TOO_MANY_OPEN_FILES, false, false},
      {"there is no setting and no Windows directory", "", 0, false, true},
  };
  FigureRow row;
  row.area = "I/O faults";
  row.what = "trace file cannot be created or opened, whole session (" + std::to_string(cases.size()) +
             " causes)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(tracePath.c_str());
    QxvmStubSetSetting("database", "DBTraceFile", c.name.empty() ? nullptr : c.name.c_str());
    HostBalance before = Balance();
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdExclusively) {
      WriteFileBytes(tracePath, kEarlier);
      held = CreateFileA(tracePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
      ASSERT_NE(INVALID_HANDLE_VALUE, held);
    }
    int delivered;
    {
      refusedOpenError = c.refusedWith;
      std::unique_ptr<ScopedImportHook> open, directory;
      if (c.refusedWith != 0) {
        open.reset(new ScopedImportHook("kernel32.dll", "CreateFileA",
                                        reinterpret_cast<void*>(&RefusedCreateFileA)));
      }
      if (c.noWindowsDirectory) {
        directory.reset(new ScopedImportHook("kernel32.dll", "GetWindowsDirectoryA",
                                             reinterpret_cast<void*>(&NoWindowsDirectory)));
      }
      delivered = PlaySession();
    }
    EXPECT_EQ(WholeSession::StepCount(), delivered) << "every request goes through";
    // Without a name there is nothing to name in a notice.
    std::vector<std::string> expected;
    for (int connection = 0; connection < 2; ++connection) {
      if (!c.name.empty()) expected.push_back(kNoticeStart + c.name);
      expected.push_back(kFileError);
    }
    EXPECT_EQ(expected, BoxTexts());
    HostBalance after = Balance();
    int leaked = after.outstanding - before.outstanding + after.heapOutstanding - before.heapOutstanding;
    int bad = after.badFrees - before.badFrees + after.heapBadFrees - before.heapBadFrees;
    EXPECT_EQ(0, leaked);
    EXPECT_EQ(0, bad);
    if (held != INVALID_HANDLE_VALUE) {
      CloseHandle(held);
      EXPECT_EQ(kEarlier, Trace()) << "the file held elsewhere is left as it was";
    } else if (c.refusedWith == 0 && !c.noWindowsDirectory && c.name != directoryInItsPlace) {
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(c.name.c_str())) << "nothing was created";
    }
    ++row.times;
    row.blocksLeaked += leaked;
    row.badFrees += bad;

    // The cause gone, the next connection traces.
    DeleteFileA(tracePath.c_str());
    QxvmStubSetSetting("database", "DBTraceFile", tracePath.c_str());
    RequestBuilder next;
    Connect(next);
    Shutdown(next);
    EXPECT_EQ(0u, Trace().find("\r\n" + BannerBytes()));
  }
  row.note = "each connection told the user and went on untraced; the next connection traced";
  RecordFigures(FiguresName(), {row});
}

}  // namespace
