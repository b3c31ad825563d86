// Soak: connect-to-shutdown cycles in one process, 100,000 by default
// (QX_SOAK_CYCLES sets another number). Each cycle opens a connection (with
// its notice), commits and shuts down. Afterwards the allocator balance is
// 0, every cycle's trace is in the file whole, and the process's handles and
// memory are what they were after the first thousand cycles.
//
// Handles: GetProcessHandleCount where the system reports it (Wine 8 answers
// 0), and a walk of the handle values that the system accepts. Memory: the
// committed private memory of a VirtualQuery walk; GetProcessMemoryInfo's
// figures are recorded beside it.

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "faults/fault_figures.h"
#include "support/trace_test.h"

#include <psapi.h>

namespace {

const int kMeasureAfter = 1000;

int Cycles() {
  const char* value = getenv("QX_SOAK_CYCLES");
  int cycles = value != nullptr ? atoi(value) : 0;
  return cycles > kMeasureAfter ? cycles : 100000;
}

struct ProcessFigures {
  DWORD reportedHandles = 0;  // GetProcessHandleCount
  int walkedHandles = 0;      // handle values the system accepts
  size_t privateCommitted = 0;
  PROCESS_MEMORY_COUNTERS_EX counters = {};
};

ProcessFigures Measure() {
  ProcessFigures figures;
  GetProcessHandleCount(GetCurrentProcess(), &figures.reportedHandles);
  for (ULONG_PTR value = 4; value < 0x4000; value += 4) {
    DWORD flags;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++figures.walkedHandles;
  }
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = 0; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
      figures.privateCommitted += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  figures.counters.cb = sizeof figures.counters;
  GetProcessMemoryInfo(GetCurrentProcess(),
                       reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&figures.counters),
                       sizeof figures.counters);
  return figures;
}

std::string Describe(const ProcessFigures& f) {
  return "handles " + std::to_string(f.walkedHandles) + " walked, " +
         std::to_string(f.reportedHandles) + " reported; private committed " +
         std::to_string(f.privateCommitted / 1024) + " KiB; working set " +
         std::to_string(f.counters.WorkingSetSize / 1024) + " KiB, pagefile usage " +
         std::to_string(f.counters.PagefileUsage / 1024) + " KiB, private usage " +
         std::to_string(f.counters.PrivateUsage / 1024) + " KiB";
}

class SoakTest : public TraceTest {
 protected:
  // Each soak's figures go to a file of its own, written after the test:
  // the tests may run in processes of their own.
  void SetUp() override {
    TraceTest::SetUp();
    ForgetFigures(FiguresName());
  }
  void TearDown() override {
    RecordFigures(FiguresName(), rows_);
    TraceTest::TearDown();
  }
  static std::string FiguresName() {
    return std::string("50-soak-") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  std::vector<FigureRow> rows_;
};

TEST_F(SoakTest, ConnectToShutdownCyclesLeaveNothingBehind) {
  const int cycles = Cycles();
  QxvmStubSetLogging(0);
  SampleDriverSetRecording(0);
  RequestBuilder request;
  std::string prefix = request.Prefix();
  std::string cycleBytes =
      "\r\n" + BannerBytes() + "\r\n" + prefix + "CONNECT TO TRACE SAMPLE:" + kTimed + "\r\n" +
      prefix + "COMMIT:" + kTimed + "\r\n" + prefix + "SHUTDOWN DATABASE INTERFACE:" + kTimed;
  HostBalance before = Balance();
  ProcessFigures first;
  long long linesLost = 0;
  long long contextsLeft = 0;
  int inFile = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    Connect(request);
    Send(request, DBI_COMMIT);
    Shutdown(request);
    if (ContextOf(request) != nullptr) ++contextsLeft;
    ++inFile;
    if (cycle % kMeasureAfter == 0 || cycle == cycles) {
      // What the hooks keep of every connection is the test's, not the
      // module's: let it go with the file.
      std::string expected;
      for (int i = 0; i < inFile; ++i) expected += cycleBytes;
      std::string trace = Trace();
      if (trace != expected) {
        linesLost += CountLinesLost(expected, trace);
        ADD_FAILURE() << "cycles " << cycle - inFile + 1 << " to " << cycle
                      << ": the trace is not whole";
      }
      ModuleHooks::ClearBoxes();
      ModuleHooks::ClearProfile();
      DeleteFileA(tracePath.c_str());
      inFile = 0;
    }
    if (cycle == kMeasureAfter) first = Measure();
  }
  ProcessFigures last = Measure();
  HostBalance after = Balance();
  // The walk does see what the process holds.
  HANDLE held = CreateEventA(0, TRUE, FALSE, 0);
  EXPECT_EQ(last.walkedHandles + 1, Measure().walkedHandles);
  CloseHandle(held);

  EXPECT_EQ(0, contextsLeft);
  EXPECT_EQ(0, after.outstanding - before.outstanding);
  EXPECT_EQ(0, after.heapOutstanding - before.heapOutstanding);
  EXPECT_EQ(0, after.badFrees + after.overruns + after.heapBadFrees + after.heapOverruns);
  EXPECT_EQ(first.reportedHandles, last.reportedHandles);
  EXPECT_EQ(first.walkedHandles, last.walkedHandles);
  EXPECT_EQ(first.privateCommitted, last.privateCommitted)
      << "after " << kMeasureAfter << ": " << Describe(first) << "\nat the end: " << Describe(last);

  FigureRow row;
  row.area = "Soak";
  row.what = "connect, commit and shutdown, " + std::to_string(cycles) + " cycles in one process";
  row.times = cycles;
  row.linesLost = linesLost;
  row.blocksLeaked =
      (after.outstanding - before.outstanding) + (after.heapOutstanding - before.heapOutstanding);
  row.badFrees = after.badFrees + after.overruns + after.heapBadFrees + after.heapOverruns;
  row.note = "after " + std::to_string(kMeasureAfter) + " cycles: " + Describe(first) +
             "; at the end: " + Describe(last);
  rows_.push_back(row);
}

// A connection whose driver cannot be bound ends on its first request: the
// context, its writer and its file go at once, every time.
TEST_F(SoakTest, ConnectionsWithoutADriverLeaveNothingBehind) {
  // A failed module load is slow on this system: a fiftieth of the cycles,
  // but never fewer than twice the warm-up, so that there are figures after
  // it to compare and as many cycles after them as before.
  const int cycles = std::max(Cycles() / 50, 2 * kMeasureAfter);
  QxvmStubSetLogging(0);
  SampleDriverSetRecording(0);
  RequestBuilder request;
  HostBalance before = Balance();
  ProcessFigures first;
  long long contextsLeft = 0;
  long long refusals = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    request.HeldText(BlockField::ErrorText, "");
    request.Int(BlockField::ReturnCode, 0);
    Connect(request, "TRACE NOSUCH");
    if (ContextOf(request) != nullptr) ++contextsLeft;
    if (request.ReadInt(BlockField::ReturnCode) == 999) ++refusals;
    if (cycle % kMeasureAfter == 0) {
      ModuleHooks::ClearBoxes();
      ModuleHooks::ClearProfile();
      DeleteFileA(tracePath.c_str());
    }
    if (cycle == kMeasureAfter) first = Measure();
  }
  ProcessFigures last = Measure();
  HostBalance after = Balance();
  EXPECT_EQ(0, contextsLeft);
  EXPECT_EQ(cycles, refusals);
  EXPECT_EQ(0, SampleDriverRequestCount());
  EXPECT_EQ(0, after.outstanding - before.outstanding);
  EXPECT_EQ(0, after.badFrees + after.overruns);
  EXPECT_EQ(first.walkedHandles, last.walkedHandles);
  EXPECT_EQ(first.privateCommitted, last.privateCommitted)
      << "after " << kMeasureAfter << ": " << Describe(first) << "\nat the end: " << Describe(last);
  FigureRow row;
  row.area = "Soak";
  row.what =
      "connections whose driver cannot be bound, " + std::to_string(cycles) + " in one process";
  row.times = cycles;
  row.blocksLeaked = after.outstanding - before.outstanding;
  row.badFrees = after.badFrees + after.overruns;
  row.note = "each refused with 999; after " + std::to_string(kMeasureAfter) + ": " +
             Describe(first) + "; at the end: " + Describe(last);
  rows_.push_back(row);
}

}  // namespace
