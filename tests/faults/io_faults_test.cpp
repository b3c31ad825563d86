// I/O faults: a trace file that cannot be created, and writes that the
// system refuses or takes only part of. Whatever the file layer does, every
// request of the whole session goes through to the driver, the user is told
// once per connection when the file cannot be had, no block is leaked, and
// a refused write costs exactly its own bytes: the rest of a write the
// system cut short follows it, the next write tries again, nothing written
// before is damaged, and what would have gone on the line the refused
// write left unfinished goes on a line it reopens.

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

// How the system answers the write that a plan picks.
enum class Answer {
  kRefused,           // nothing written, ERROR_DISK_FULL
  kShortThenTheRest,  // `taken` bytes written and said so; the next call goes through
  kShortThenRefused,  // `taken` bytes written and said so; the next call is refused
  kShortWithAnError,  // `taken` bytes written, then ERROR_DISK_FULL in the same call
};

// The module's writes, counted; the ones from `failFrom` to `failTo` (1 is
// the first) are answered with `answer`. With `pieces` set, every piece
// handed to the system is kept, and `steps` gets the session step it came
// from.
struct WritePlan {
  long calls = 0;
  long failFrom = 0;
  long failTo = -1;
  Answer answer = Answer::kRefused;
  DWORD taken = 0;
  bool refuseNext = false;
  std::vector<std::string>* pieces = nullptr;
  std::vector<int>* steps = nullptr;
} writePlan;
int stepUnderWay = 0;

BOOL WINAPI PlannedWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                             LPOVERLAPPED overlapped) {
  long call = ++writePlan.calls;
  if (writePlan.pieces != nullptr)
    writePlan.pieces->emplace_back(static_cast<const char*>(data), size);
  if (writePlan.steps != nullptr) writePlan.steps->push_back(stepUnderWay);
  bool planned = call >= writePlan.failFrom && call <= writePlan.failTo;
  if (writePlan.refuseNext || (planned && writePlan.answer == Answer::kRefused)) {
    writePlan.refuseNext = false;
    if (written != nullptr) *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  if (planned && writePlan.taken < size) {
    DWORD taken = 0;
    WriteFile(file, data, writePlan.taken, &taken, overlapped);
    if (written != nullptr) *written = taken;
    writePlan.refuseNext = writePlan.answer == Answer::kShortThenRefused;
    if (writePlan.answer == Answer::kShortWithAnError) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    return TRUE;
  }
  return WriteFile(file, data, size, written, overlapped);
}

// The start of the line that the module reopens for a piece of session
// step `step` that would go on the line written last: CR LF, the prefix and
// the request's heading, which is what its first line holds up to the
// colon of its title (docs/shared-trace-files.md). Bind values write no
// title line, so theirs is their title; a debug message has none.
std::string ReopenedStart(const std::vector<std::string>& pieces, const std::vector<int>& steps,
                          int step, int32_t command, const std::string& prefix) {
  const std::string opening = "\r\n" + prefix;
  if (command == DBI_BIND_FOR_INPUT_PARMS) return opening + "BIND VALUES:";
  if (command == DBI_DEBUG_MESSAGE) return opening;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (steps[i] != step || pieces[i].compare(0, opening.size(), opening) != 0) continue;
    size_t colon = pieces[i].find(':', opening.size());
    size_t lineEnd = pieces[i].find("\r\n", opening.size());
    if (colon != std::string::npos && colon < lineEnd) return pieces[i].substr(0, colon + 1);
    break;
  }
  return opening;
}

// What the file holds after a play whose writes `refused` (a flag per
// write of the clean play) went wrong, keeping `kept[i]` bytes of write i:
// the clean pieces with the refused bytes missing, and after each refused
// write the first piece that would go on the line written last put on a
// line it reopens.
std::string ExpectedAfterRefusals(const std::vector<std::string>& pieces,
                                  const std::vector<int>& steps, const std::vector<bool>& refused,
                                  const std::vector<size_t>& kept, int32_t (*commandOf)(int),
                                  const std::string& prefix) {
  std::string expected;
  bool lineUnknown = false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (refused[i]) {
      expected += pieces[i].substr(0, kept[i]);
      lineUnknown = true;
      continue;
    }
    if (lineUnknown && pieces[i].compare(0, 2, "\r\n") != 0) {
      expected += ReopenedStart(pieces, steps, steps[i], commandOf(steps[i]), prefix);
    }
    lineUnknown = false;
    expected += pieces[i];
  }
  return expected;
}

DWORD refusedOpenError = 0;
HANDLE WINAPI RefusedCreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                 HANDLE) {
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
    request.Int(BlockField::HostHeap, 0x5EED0001);
    WholeSession session(request.Block());
    for (int step = 0; step < WholeSession::StepCount(); ++step) {
      stepUnderWay = step;
      session.Send(step);
    }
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
  std::vector<int> steps;
  WriteFileBytes(tracePath, kEarlier);
  {
    ScopedImportHook hook("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&PlannedWriteFile));
    writePlan = WritePlan();
    writePlan.pieces = &pieces;
    writePlan.steps = &steps;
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
        ScopedImportHook hook("kernel32.dll", "WriteFile",
                              reinterpret_cast<void*>(&PlannedWriteFile));
        writePlan = WritePlan();
        writePlan.failFrom = nth;
        writePlan.failTo = mode.failed == LONG_MAX ? LONG_MAX : nth + mode.failed - 1;
        delivered = PlaySession();
      }
      std::vector<bool> refused(writes);
      for (long i = 1; i <= writes; ++i)
        refused[i - 1] = i >= writePlan.failFrom && i <= writePlan.failTo;
      std::string expected =
          kEarlier + ExpectedAfterRefusals(pieces, steps, refused, std::vector<size_t>(writes, 0),
                                           &WholeSession::Command, request.Prefix());
      std::string trace = Trace();
      EXPECT_TRUE(SameBytes(expected, trace));
      EXPECT_EQ(writes, writePlan.calls) << "after a refused write the next one is tried";
      EXPECT_EQ(WholeSession::StepCount(), delivered);
      HostBalance after = Balance();
      int leaked =
          after.outstanding - before.outstanding + after.heapOutstanding - before.heapOutstanding;
      int bad = after.badFrees - before.badFrees + after.heapBadFrees - before.heapBadFrees;
      EXPECT_EQ(0, leaked);
      EXPECT_EQ(0, bad);
      ++row.times;
      row.linesLost += CountLinesLost(expected, trace);
      row.blocksLeaked += leaked;
      row.badFrees += bad;
    }
    row.note =
        "N = 1 to " + std::to_string(writes) +
        "; each time exactly the refused pieces were missing, what followed them on their line "
        "went on a reopened one, every request reached the driver";
    rows.push_back(row);
  }
  RecordFigures(FiguresName(), rows);
}

// A short session whose statement holds characters of the code page's own
// (in code page 932 double-byte ones, one of them with a trail byte of
// 0x5C), so that a write cut short can end inside a character.
const int32_t kShortSession[] = {3, 21, 1, 219};
int32_t ShortSessionCommand(int step) { return kShortSession[step]; }
const char kStatement[] = "SELECT '\x93\xFA\x96\x7B\x8C\xEA\x83\x5C' FROM EMP";

// Every write of the short session in turn, before and after the driver
// call: refused whole; cut short at every size, the rest then written;
// cut short at every size, the rest then refused; and cut short with an
// error in the same call, as a full disk answers. The rest of a cut write
// follows it; bytes refused are missing whole, and what follows them goes
// on a line of its own, so that a character cut in half is followed by
// CR LF, which is no trail byte, and the next line reads whole.
TEST_F(IoFaultTest, ShortAndRefusedWritesAroundTheDriverCall) {
  auto play = [&]() {
    SampleDriverReset();
    memset(request.Block(), 0, RequestBuilder::kSize);
    request.Int(BlockField::HostHeap, 0x5EED0001);
    for (int step = 0; step < 4; ++step) {
      stepUnderWay = step;
      if (step == 0) request.HeldText(BlockField::DbmsName, "TRACE SAMPLE");
      if (step == 1) request.TextPointer(BlockField::FirstArgument, kStatement);
      Send(request, kShortSession[step]);
    }
    EXPECT_EQ(nullptr, ContextOf(request));
    return SampleDriverRequestCount();
  };
  std::vector<std::string> pieces;
  std::vector<int> steps;
  {
    DeleteFileA(tracePath.c_str());
    ScopedImportHook hook("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&PlannedWriteFile));
    writePlan = WritePlan();
    writePlan.pieces = &pieces;
    writePlan.steps = &steps;
    ASSERT_EQ(4, play());
  }
  const std::string clean = Trace();
  const long writes = static_cast<long>(pieces.size());
  ASSERT_NE(std::string::npos, clean.find(kStatement));

  const std::string codePage = "code page " + std::to_string(GetACP());
  struct Mode {
    Answer answer;
    const char* what;
    long extraCalls;  // calls beyond the clean play's
  } modes[] = {
      {Answer::kRefused, "each write refused whole in turn", 0},
      {Answer::kShortThenTheRest, "each write cut short at every size, the rest then written", 1},
      {Answer::kShortThenRefused, "each write cut short at every size, the rest then refused", 1},
      {Answer::kShortWithAnError, "each write cut short at every size with an error (a full disk)",
       0},
  };
  std::vector<FigureRow> rows;
  for (const Mode& mode : modes) {
    FigureRow row;
    row.area = "I/O faults";
    row.what = std::string(mode.what) + ", before and after the driver call, " + codePage;
    for (long nth = 1; nth <= writes; ++nth) {
      size_t length = pieces[nth - 1].size();
      size_t first = mode.answer == Answer::kRefused ? 0 : 1;
      size_t last = mode.answer == Answer::kRefused ? 0 : length - 1;
      for (size_t taken = first; taken <= last; ++taken) {
        SCOPED_TRACE(std::string(mode.what) + ", write " + std::to_string(nth) + ", " +
                     std::to_string(taken) + " of " + std::to_string(length) + " bytes taken");
        DeleteFileA(tracePath.c_str());
        HostBalance before = Balance();
        int delivered;
        {
          ScopedImportHook hook("kernel32.dll", "WriteFile",
                                reinterpret_cast<void*>(&PlannedWriteFile));
          writePlan = WritePlan();
          writePlan.failFrom = writePlan.failTo = nth;
          writePlan.answer = mode.answer;
          writePlan.taken = static_cast<DWORD>(taken);
          delivered = play();
        }
        std::string expected = clean;
        if (mode.answer != Answer::kShortThenTheRest) {
          std::vector<bool> refused(writes, false);
          std::vector<size_t> kept(writes, 0);
          refused[nth - 1] = true;
          kept[nth - 1] = taken;
          expected = ExpectedAfterRefusals(pieces, steps, refused, kept, &ShortSessionCommand,
                                           request.Prefix());
        }
        std::string trace = Trace();
        EXPECT_TRUE(SameBytes(expected, trace));
        EXPECT_EQ(writes + mode.extraCalls, writePlan.calls);
        EXPECT_EQ(4, delivered);
        HostBalance after = Balance();
        int leaked = after.outstanding - before.outstanding;
        int bad = after.badFrees - before.badFrees;
        EXPECT_EQ(0, leaked);
        ++row.times;
        row.linesLost += CountLinesLost(expected, trace);
        row.blocksLeaked += leaked;
        row.badFrees += bad;
      }
    }
    row.note = std::to_string(writes) +
               " writes; each time the file held exactly the bytes the system took, "
               "what followed a refusal on a line of its own, every request reached the driver";
    rows.push_back(row);
  }
  RecordFigures("20-io-short-writes-cp" + std::to_string(GetACP()), rows);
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
    std::string name;      // the configured trace file name; "" for none
    DWORD refusedWith;     // the error CreateFileA gives, 0 for the system's own answer
    bool holdExclusively;  // the file is open elsewhere without sharing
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
  row.what = "trace file cannot be created or opened, whole session (" +
             std::to_string(cases.size()) + " causes)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(tracePath.c_str());
    QxvmStubSetSetting("database", "DBTraceFile", c.name.empty() ? nullptr : c.name.c_str());
    HostBalance before = Balance();
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdExclusively) {
      WriteFileBytes(tracePath, kEarlier);
      held =
          CreateFileA(tracePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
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
    int leaked =
        after.outstanding - before.outstanding + after.heapOutstanding - before.heapOutstanding;
    int bad = after.badFrees - before.badFrees + after.heapBadFrees - before.heapBadFrees;
    EXPECT_EQ(0, leaked);
    EXPECT_EQ(0, bad);
    if (held != INVALID_HANDLE_VALUE) {
      CloseHandle(held);
      EXPECT_EQ(kEarlier, Trace()) << "the file held elsewhere is left as it was";
    } else if (c.refusedWith == 0 && !c.noWindowsDirectory && c.name != directoryInItsPlace) {
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(c.name.c_str()))
          << "nothing was created";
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
