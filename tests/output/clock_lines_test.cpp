// Clock lines (CLOCK 1): the local time on a line of its own, one as each
// connection's trace starts (after its banner) and one before the first
// output of a request once a second has passed since the file's last,
// whichever connection wrote it; each in the write of the output it comes
// before, never between a request's title and its timing. The wall clock
// and the tick count are fixed through the module's hooks.

#include <atomic>
#include <string>

#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

std::atomic<int> writeCalls{0};

BOOL WINAPI CountingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                              LPOVERLAPPED overlapped) {
  ++writeCalls;
  return WriteFile(file, data, size, written, overlapped);
}

// What the driver does while it serves a request of `heldBlock`: the
// clock moves on, and `otherBlock` (when set) sends `otherCommand`, once.
unsigned char* heldBlock = nullptr;
unsigned char* otherBlock = nullptr;
int32_t otherCommand = 0;
uint64_t utcDuringCall = 0;
uint64_t tickDuringCall = 0;

void DuringTheCall(unsigned char* block) {
  if (block != heldBlock) return;
  heldBlock = nullptr;
  ModuleHooks::UseFixedWallClock(utcDuringCall, 60, tickDuringCall);
  if (otherBlock == nullptr) return;
  unsigned char* other = otherBlock;
  otherBlock = nullptr;
  PutInt(other, BlockField::Command, otherCommand);
  TraceMainDispatcherEntry()(other);
}

const uint64_t kMillisecond = 10000;  // FILETIME units

class ClockLinesTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    writeCalls = 0;
    heldBlock = nullptr;
    otherBlock = nullptr;
    ModuleHooks::SetProfileInt("CLOCK", 1);
    start_ = ModuleHooks::WallClockTime(2027, 1, 4, 13, 22, 2, 123);
    At(0);
  }
  void TearDown() override { SampleDriverSetCallHook(nullptr); }

  // The clock `milliseconds` after the test's start, with the tick count
  // moving alike, and the local time `offset` minutes east of UTC.
  void At(uint64_t milliseconds, int offset = 60) {
    ModuleHooks::UseFixedWallClock(start_ + milliseconds * kMillisecond, offset,
                                   100000 + milliseconds);
  }
  // While `request`'s next request is in its driver, the clock moves to
  // `milliseconds`, and `other`, if given, sends `command`.
  void DuringNextCall(RequestBuilder& request, uint64_t milliseconds,
                      RequestBuilder* other = nullptr, int32_t command = 0) {
    heldBlock = request.Block();
    utcDuringCall = start_ + milliseconds * kMillisecond;
    tickDuringCall = 100000 + milliseconds;
    otherBlock = other != nullptr ? other->Block() : nullptr;
    otherCommand = command;
    SampleDriverSetCallHook(&DuringTheCall);
  }

  std::string Line(RequestBuilder& request, const std::string& content) {
    return "\r\n" + request.Prefix() + content;
  }
  std::string Started(RequestBuilder& request, const std::string& clock) {
    return "\r\n" + BannerBytes() + clock + Line(request, "CONNECT TO TRACE SAMPLE:") + kTimed;
  }

  uint64_t start_ = 0;
};

const char kStart[] = "\r\n/* 2027-01-04 14:22:02.123 +01:00 */";

TEST_F(ClockLinesTest, AConnectionStartsWithAClockLineAndAnotherFollowsASecondLater) {
  RequestBuilder a;
  Connect(a);
  std::string expected = Started(a, kStart);
  EXPECT_TRUE(SameBytes(expected, Trace()));
  At(999);
  Send(a, DBI_COMMIT);
  expected += Line(a, "COMMIT:") + kTimed;
  At(1000);
  Send(a, DBI_ROLLBACK);
  expected += "\r\n/* 2027-01-04 14:22:03.123 +01:00 */" + Line(a, "ROLLBACK:") + kTimed;
  // A second from the last clock line, not from the last request.
  At(1999);
  Send(a, DBI_COMMIT);
  expected += Line(a, "COMMIT:") + kTimed;
  At(62345);
  Send(a, DBI_COMMIT);
  expected += "\r\n/* 2027-01-04 14:23:04.468 +01:00 */" + Line(a, "COMMIT:") + kTimed;
  EXPECT_TRUE(SameBytes(expected, Trace()));
  // The wall clock is read for the clock lines alone.
  EXPECT_EQ(3, ModuleHooks::WallClockReadings());
  Shutdown(a);
}

// A connection whose driver cannot be bound: its trace is the banner and
// the report, and the report has the connection's clock line before it.
TEST_F(ClockLinesTest, AConnectionThatBindsNoDriverHasItsClockLineBeforeItsReport) {
  RequestBuilder a;
  Connect(a, "TRACE nosuch");
  EXPECT_EQ(999, a.ReadInt(BlockField::ReturnCode));
  EXPECT_TRUE(SameBytes("\r\n" + BannerBytes() + kStart +
                            "\r\nDBMS NOSUCH is not supported in your current installation.",
                        Trace()));
}

// The local time and its offset as the system tells them: east, west, on
// the hour or not, zero, and a local day other than UTC's.
TEST_F(ClockLinesTest, TheOffsetIsWrittenWithItsSign) {
  struct Case {
    int offset;
    uint64_t milliseconds;
    const char* line;
  } cases[] = {
      {0, 0, "/* 2027-01-04 13:22:02.123 +00:00 */"},
      {-300, 0, "/* 2027-01-04 08:22:02.123 -05:00 */"},
      {-210, 7, "/* 2027-01-04 09:52:02.130 -03:30 */"},
      {345, 877, "/* 2027-01-04 19:07:03.000 +05:45 */"},
      {-840, 0, "/* 2027-01-03 23:22:02.123 -14:00 */"},
      {660, 38277877, "/* 2027-01-05 11:00:00.000 +11:00 */"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeleteFileA(tracePath.c_str());
    At(c.milliseconds, c.offset);
    RequestBuilder a;
    Connect(a);
    EXPECT_TRUE(SameBytes(Started(a, std::string("\r\n") + c.line), Trace()));
    Shutdown(a);
  }
}

// A change of the local time shows in the next clock line as it is: the
// offset of daylight saving time, and a clock set back.
TEST_F(ClockLinesTest, AChangedLocalTimeShowsAsItIs) {
  RequestBuilder a;
  Connect(a);
  std::string expected = Started(a, kStart);
  At(1000, 120);
  Send(a, DBI_COMMIT);
  expected += "\r\n/* 2027-01-04 15:22:03.123 +02:00 */" + Line(a, "COMMIT:") + kTimed;
  ModuleHooks::UseFixedWallClock(start_ - 3600000 * kMillisecond, 60, 100000 + 2000);
  Send(a, DBI_COMMIT);
  expected += "\r\n/* 2027-01-04 13:22:02.123 +01:00 */" + Line(a, "COMMIT:") + kTimed;
  EXPECT_TRUE(SameBytes(expected, Trace()));
  Shutdown(a);
}

// A second that passes while a request is in its driver brings a clock
// line before the next request, never between the request's title and its
// timing. A request whose first output goes on the line written last (a
// debug message without a text writes nothing before its driver, and then
// its timing) puts it on a reopened line after the clock line.
TEST_F(ClockLinesTest, NoClockLineComesBetweenARequestsTitleAndItsTiming) {
  RequestBuilder a;
  Connect(a);
  DuringNextCall(a, 5000);
  Send(a, DBI_COMMIT);
  std::string expected = Started(a, kStart) + Line(a, "COMMIT:") + kTimed;
  EXPECT_TRUE(SameBytes(expected, Trace()));
  Send(a, DBI_DEBUG_MESSAGE);
  expected += "\r\n/* 2027-01-04 14:22:07.123 +01:00 */" + Line(a, kTimed);
  EXPECT_TRUE(SameBytes(expected, Trace()));
  Shutdown(a);
}

// Two connections on one file: each starts with a clock line of its own,
// and after that the file has one clock, whichever connection's request
// comes first after the second. Where that is another connection's while
// a request waits in its driver, the waiting request's timing goes on a
// reopened line, as after any other connection's output (its timing
// holds the counter's readings of the other request too).
TEST_F(ClockLinesTest, ConnectionsOnOneFileShareItsClock) {
  RequestBuilder a, b;
  Connect(a);
  At(10);
  Connect(b);
  std::string expected =
      Started(a, kStart) + Started(b, "\r\n/* 2027-01-04 14:22:02.133 +01:00 */");
  EXPECT_TRUE(SameBytes(expected, Trace()));
  // B's clock line came 10 ms after A's: A's next clock is due a second
  // after B's.
  At(1005);
  Send(a, DBI_COMMIT);
  expected += Line(a, "COMMIT:") + kTimed;
  // While A's COMMIT waits in its driver, the second passes and B's
  // ROLLBACK brings the file's clock line.
  DuringNextCall(a, 1010, &b, DBI_ROLLBACK);
  Send(a, DBI_COMMIT);
  expected += Line(a, "COMMIT:") + "\r\n/* 2027-01-04 14:22:03.133 +01:00 */" +
              Line(b, "ROLLBACK:") + kTimed + Line(a, "COMMIT: (0.126 MilliSeconds)");
  // Within that second, neither connection writes another.
  At(2009);
  Send(a, DBI_COMMIT);
  Send(b, DBI_COMMIT);
  expected += Line(a, "COMMIT:") + kTimed + Line(b, "COMMIT:") + kTimed;
  At(2010);
  Send(b, DBI_COMMIT);
  Send(a, DBI_COMMIT);
  expected += "\r\n/* 2027-01-04 14:22:04.133 +01:00 */" + Line(b, "COMMIT:") + kTimed +
              Line(a, "COMMIT:") + kTimed;
  EXPECT_TRUE(SameBytes(expected, Trace()));
  Shutdown(a);
  Shutdown(b);
}

// The same session with CLOCK 0 and 1, with and without a buffer: the
// clock lines cost no write of their own, a buffer holds the same bytes in
// the same order, and with CLOCK 0 the trace is what it always was and the
// wall clock is never read.
TEST_F(ClockLinesTest, ClockLinesTakeNoWriteOfTheirOwn) {
  ScopedImportHook hook("kernel32.dll", "WriteFile", reinterpret_cast<void*>(&CountingWriteFile));
  RequestBuilder a, b;
  auto play = [&](int clock, int kib, int* writes) {
    DeleteFileA(tracePath.c_str());
    ModuleHooks::SetProfileInt("CLOCK", clock);
    ModuleHooks::SetProfileInt("BUFFER", kib);
    At(0);
    writeCalls = 0;
    Connect(a);
    Connect(b);
    for (int round = 0; round < 6; ++round) {
      At(700 * round);
      Send(a, DBI_COMMIT);
      Send(b, DBI_ROLLBACK);
      DuringNextCall(a, 700 * round + 350, &b, DBI_COMMIT);
      Send(a, DBI_COMMIT);
    }
    Shutdown(a);
    Shutdown(b);
    *writes = writeCalls.exchange(0);
    return Trace();
  };
  int plainWrites = 0, clockWrites = 0, bufferedPlainWrites = 0, bufferedClockWrites = 0;
  std::string plain = play(0, 0, &plainWrites);
  EXPECT_EQ(0, ModuleHooks::WallClockReadings());
  std::string clocked = play(1, 0, &clockWrites);
  std::string bufferedPlain = play(0, 64, &bufferedPlainWrites);
  std::string bufferedClocked = play(1, 64, &bufferedClockWrites);
  EXPECT_EQ(plainWrites, clockWrites);
  EXPECT_EQ(bufferedPlainWrites, bufferedClockWrites);
  EXPECT_LT(bufferedClockWrites, clockWrites);
  EXPECT_TRUE(SameBytes(plain, bufferedPlain));
  EXPECT_TRUE(SameBytes(clocked, bufferedClocked));
  // Two as the connections start, then at 1050 ms (B's, while A's request
  // waits in its driver), 2100 and 3150 ms.
  std::string withoutClock = clocked;
  int lines = 0;
  for (size_t at = withoutClock.find("\r\n/* 2027"); at != std::string::npos;
       at = withoutClock.find("\r\n/* 2027", at)) {
    withoutClock.erase(at, 38);
    ++lines;
  }
  EXPECT_EQ(5, lines);
  EXPECT_NE(std::string::npos,
            clocked.find("\r\n/* 2027-01-04 14:22:03.173 +01:00 */" + Line(b, "COMMIT:") + kTimed +
                         Line(a, "COMMIT: (0.126 MilliSeconds)")));
  EXPECT_TRUE(SameBytes(plain, withoutClock));
}

}  // namespace
