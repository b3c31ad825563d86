// Allocation faults: the whole session is played with the Nth call of the
// host allocator (or of the host heap) failing, for every N until the
// session runs without a fault, once with a single failure and once with
// every later call failing too. Each play must forward every request the
// way the entry point and the writer say (a request that finds no memory
// for its context is held back, untouched; every other one reaches the
// driver as the host built it), leave the trace that the failure explains,
// and give back every block it took, none twice and none it did not take.

#include <string.h>

#include <string>
#include <vector>

#include "faults/fault_figures.h"
#include "faults/whole_session.h"
#include "support/trace_test.h"

namespace {

enum Pool { kNoFaults, kAllocator, kHeap };
enum Role { kOther, kContext, kWriter };

struct Allocation {
  int step;
  Role role;
  bool failed;
};

// What one play of the session left.
struct Play {
  std::string trace;
  std::vector<std::string> boxes;
  std::vector<size_t> traceSizeAfter;  // by step
  std::vector<Allocation> allocations;
  std::vector<std::string> problems;
  int failedCalls = 0;
  int leaked = 0;
  int badFrees = 0;  // and overruns
};

size_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return data.nFileSizeLow;
}

class AllocationFaultTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    ForgetFigures(FiguresName());
  }
  static std::string FiguresName() {
    return std::string("10-allocation-") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  Play PlayOnce(Pool pool, int nth, bool andLater) {
    SampleDriverReset();  // the blob written last time must not show in this play
    ModuleHooks::ClearBoxes();
    QxvmStubClearCalls();
    DeleteFileA(tracePath.c_str());
    HostBalance before = Balance();
    if (pool == kAllocator) QxvmStubFailAllocations(nth, andLater);
    if (pool == kHeap) QxvmStubFailHeapAllocations(nth, andLater);

    // The same block every time, so that every play's lines carry the
    // same prefix.
    memset(request.Block(), 0, RequestBuilder::kSize);
    request.Int(BlockField::HostHeap, 0x5EED0001);
    Play play;
    WholeSession session(request.Block());
    for (int step = 0; step < WholeSession::StepCount(); ++step) {
      bool hadContext = ContextOf(request) != nullptr;
      int firstCall = QxvmStubCallCount();
      int received = SampleDriverRequestCount();
      session.Build(step);
      unsigned char built[BlockField::Recorded];
      memcpy(built, request.Block(), sizeof built);
      Dispatch(request);

      // The first block a request without a context asks for is its
      // context, the next one its writer.
      bool forwarded = hadContext;
      int nthOfStep = 0;
      HostCall call;
      for (int i = firstCall; QxvmStubGetCall(i, &call); ++i) {
        if (call.service != kHostAllocate) continue;
        Role role = kOther;
        if (!hadContext && nthOfStep == 0) {
          role = kContext;
          forwarded = call.result != 0;
        } else if (!hadContext && nthOfStep == 1) {
          role = kWriter;
        }
        play.allocations.push_back(Allocation{step, role, call.result == 0});
        ++nthOfStep;
      }

      std::string where = std::string("step ") + WholeSession::Name(step) + ": ";
      int delivered = SampleDriverRequestCount() - received;
      if (delivered != (forwarded ? 1 : 0)) {
        play.problems.push_back(where + "the driver got " + std::to_string(delivered) +
                                " requests");
      } else if (forwarded) {
        // The driver part of the block's DBMS name is taken, and upper-cased,
        // when a context is made from it; the dialog connect names its DBMS
        // in its own record.
        bool nameTaken = !hadContext && WholeSession::Command(step) != 67;
        std::string builtName(reinterpret_cast<const char*>(built + BlockField::DbmsName));
        std::string difference =
            DifferenceFromBuilt(received, built, nameTaken, WithDriverPartUpperCased(builtName));
        if (!difference.empty()) play.problems.push_back(where + difference);
      } else if (memcmp(built, request.Block(), sizeof built) != 0) {
        play.problems.push_back(where + "a request held back was changed");
      }
      play.traceSizeAfter.push_back(FileSize(tracePath));
    }

    QxvmStubFailAllocations(0, 0);
    QxvmStubFailHeapAllocations(0, 0);
    if (ContextOf(request) != nullptr) play.problems.push_back("a context outlived the session");
    HostBalance after = Balance();
    play.failedCalls = pool == kHeap ? after.failedHeapAllocations - before.failedHeapAllocations
                                     : after.failedAllocations - before.failedAllocations;
    play.leaked =
        (after.outstanding - before.outstanding) + (after.heapOutstanding - before.heapOutstanding);
    play.badFrees = (after.badFrees - before.badFrees) + (after.overruns - before.overruns) +
                    (after.heapBadFrees - before.heapBadFrees) +
                    (after.heapOverruns - before.heapOverruns);
    play.trace = Trace();
    for (const BoxRecord& box : ModuleHooks::Boxes()) play.boxes.push_back(box.text);
    return play;
  }

  RequestBuilder request;

  // The trace and notices that the reference play leaves when the
  // allocator's Nth call fails: the failure of a context costs its request
  // (the next request makes the context, banner first); the failure of a
  // writer costs its connection's trace and notice; any other failure costs
  // nothing. With every later call failing too, the trace ends where the
  // first connection that needs a context or writer after the Nth call
  // begins.
  void ExpectedAfterAllocatorFailure(const Play& reference, int nth, bool andLater,
                                     std::string* trace, std::vector<std::string>* boxes) {
    const std::string& all = reference.trace;
    auto sizeBefore = [&](int step) {
      return step == 0 ? size_t(0) : reference.traceSizeAfter[step - 1];
    };
    auto lastStepOf = [&](int firstStep) {
      return firstStep < WholeSession::ReconnectStep() ? WholeSession::ReconnectStep() - 1
                                                       : WholeSession::StepCount() - 1;
    };
    auto connectionOf = [&](int step) { return step < WholeSession::ReconnectStep() ? 0 : 1; };
    *trace = all;
    *boxes = reference.boxes;
    if (andLater) {
      for (size_t i = nth - 1; i < reference.allocations.size(); ++i) {
        const Allocation& a = reference.allocations[i];
        if (a.role == kOther) continue;
        *trace = all.substr(0, sizeBefore(a.step));
        boxes->resize(connectionOf(a.step));
        return;
      }
      return;
    }
    const Allocation& a = reference.allocations[nth - 1];
    const size_t kBannerBytes = 2 + BannerBytes().size();
    if (a.role == kContext) {
      size_t start = sizeBefore(a.step);
      *trace = all.substr(0, start) + all.substr(start, kBannerBytes) +
               all.substr(reference.traceSizeAfter[a.step]);
    } else if (a.role == kWriter) {
      *trace = all.substr(0, sizeBefore(a.step)) +
               all.substr(reference.traceSizeAfter[lastStepOf(a.step)]);
      boxes->erase(boxes->begin() + connectionOf(a.step));
    }
  }

  // Plays the session with the Nth call of `pool` failing, for every N until
  // a play meets no failure, and checks each play. Returns the figures.
  FigureRow FailEveryCallInTurn(Pool pool, bool andLater, const Play& reference) {
    FigureRow row;
    row.area = "Allocation faults";
    row.what = std::string(pool == kHeap ? "host heap" : "host allocator") +
               ": the Nth call fails" + (andLater ? ", and every later one" : ", once") +
               ", whole session";
    int nth = 1;
    for (;; ++nth) {
      Play play = PlayOnce(pool, nth, andLater);
      if (play.failedCalls == 0) break;
      SCOPED_TRACE(row.what + ", N = " + std::to_string(nth));
      ++row.times;
      for (const std::string& problem : play.problems) ADD_FAILURE() << problem;
      std::string trace = reference.trace;
      std::vector<std::string> boxes = reference.boxes;
      if (pool == kAllocator)
        ExpectedAfterAllocatorFailure(reference, nth, andLater, &trace, &boxes);
      EXPECT_TRUE(SameBytes(trace, play.trace));
      EXPECT_EQ(boxes, play.boxes);
      EXPECT_EQ(0, play.leaked);
      EXPECT_EQ(0, play.badFrees);
      row.linesLost += CountLinesLost(trace, play.trace);
      row.blocksLeaked += play.leaked;
      row.badFrees += play.badFrees;
      if (nth > 1000) break;  // a session never takes that many
    }
    row.note = "N = 1 to " + std::to_string(nth - 1) +
               "; every request reached the driver as built, or, without a context, was held back "
               "untouched";
    return row;
  }
};

TEST_F(AllocationFaultTest, EveryCallOfTheHostAllocatorFailsInTurn) {
  Play reference = PlayOnce(kNoFaults, 0, false);
  ASSERT_TRUE(reference.problems.empty()) << reference.problems[0];
  ASSERT_EQ(2u, reference.boxes.size()) << "one notice per connection";
  ASSERT_EQ(0, reference.leaked);
  std::vector<FigureRow> rows;
  rows.push_back(FailEveryCallInTurn(kAllocator, false, reference));
  rows.push_back(FailEveryCallInTurn(kAllocator, true, reference));
  // The session takes a context, a writer, a file name copy and two count
  // lines per connection: far more than four.
  EXPECT_LT(8, rows[0].times);
  EXPECT_EQ(rows[0].times, rows[1].times);
  RecordFigures(FiguresName(), rows);
}

TEST_F(AllocationFaultTest, EveryCallOfTheHostHeapFailsInTurn) {
  Play reference = PlayOnce(kNoFaults, 0, false);
  ASSERT_TRUE(reference.problems.empty()) << reference.problems[0];
  std::vector<FigureRow> rows;
  rows.push_back(FailEveryCallInTurn(kHeap, false, reference));
  rows.push_back(FailEveryCallInTurn(kHeap, true, reference));
  EXPECT_EQ(2, rows[0].times) << "the two notices";
  RecordFigures(FiguresName(), rows);
}

}  // namespace
