// The driver's dispatcher entry and its scripting controls.

#include <windows.h>

#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "data_set.h"
#include "driver_control.h"
#include "host_layout.h"

namespace {

const int kRecordedBytes = BlockField::Recorded;

// The errorText member owns a copy of the caller's text, and hasErrorText keeps a null text, which
// leaves the block's text alone, apart from an empty one, which clears it.
struct QueuedAnswer {
  DriverAnswer answer;
  bool hasErrorText;
  std::string errorText;
};

struct State {
  std::deque<QueuedAnswer> answers;
  std::vector<std::vector<unsigned char>> requests;
  bool recording = true;
};

// Guards State, but not callHook or the data set. An SRW lock is not recursive: a thread that
// takes it twice hangs.
SRWLOCK lock = SRWLOCK_INIT;

// Read on every request without the lock: a pointer is read whole.
SampleDriverCallHook volatile callHook = 0;

// Built on first use and never deleted, so no destructor at exit can pull it from under a thread
// still in the dispatcher.
State& Driver() {
  static State* state = new State();
  return *state;
}

class Locked {
 public:
  Locked() { AcquireSRWLockExclusive(&lock); }
  ~Locked() { ReleaseSRWLockExclusive(&lock); }
};

}  // namespace

extern "C" int32_t WINAPI DriverDispatcher(unsigned char* requestBlock) {
  int32_t command = GetInt(requestBlock, BlockField::Command);
  QueuedAnswer answer{};
  bool answered = false;
  {
    Locked guard;
    State& s = Driver();
    if (s.recording) s.requests.emplace_back(requestBlock, requestBlock + kRecordedBytes);
    // Queue order decides, not the closeness of the match: with answers for 0 and then 5 queued, a
    // request with command 5 takes the one for 0. A taken answer is erased, so it serves one
    // request.
    for (auto it = s.answers.begin(); it != s.answers.end(); ++it) {
      if (it->answer.command == 0 || it->answer.command == command) {
        answer = *it;
        answered = true;
        s.answers.erase(it);
        break;
      }
    }
  }
  if (answered && answer.answer.exitCode != 0) {
    // A driver that dies in the middle of a request.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(answer.answer.exitCode));
  }
  // The hook may send another request on this same thread, which takes the lock again, so the lock
  // must be released by now. The local copy keeps the test and the call on one pointer.
  if (SampleDriverCallHook hook = callHook) hook(requestBlock);
  if (!answered || answer.answer.skipDataSet == 0) ServeRequest(requestBlock);
  if (answered) {
    // Written after ServeRequest so that they win over its results; both codes are stored even
    // when the answer holds 0.
    PutInt(requestBlock, BlockField::ReturnCode, answer.answer.returnCode);
    PutInt(requestBlock, BlockField::DbmsReturnCode, answer.answer.dbmsReturnCode);
    if (answer.hasErrorText) {
      size_t length = answer.errorText.size() < BlockRoom::ErrorText - 1 ? answer.errorText.size()
                                                                         : BlockRoom::ErrorText - 1;
      memcpy(requestBlock + BlockField::ErrorText, answer.errorText.data(), length);
      requestBlock[BlockField::ErrorText + length] = 0;
    }
    if (answer.answer.setResultSlot != 0) {
      PutInt(requestBlock, BlockField::ResultSlot, static_cast<int32_t>(answer.answer.resultSlot));
    }
  }
  return 0;
}

extern "C" void SampleDriverReset(void) {
  {
    Locked guard;
    Driver().answers.clear();
    Driver().requests.clear();
    Driver().recording = true;
  }
  callHook = 0;
  ResetDataSet();
}

extern "C" void SampleDriverQueueAnswer(const DriverAnswer* answer) {
  QueuedAnswer queued{*answer, answer->errorText != 0, answer->errorText ? answer->errorText : ""};
  // The caller's text may not outlive this call; only the copy in queued.errorText is used later.
  queued.answer.errorText = 0;
  Locked guard;
  Driver().answers.push_back(queued);
}

extern "C" int SampleDriverRequestCount(void) {
  Locked guard;
  return static_cast<int>(Driver().requests.size());
}

extern "C" int SampleDriverGetRequest(int index, unsigned char* copy, int size) {
  Locked guard;
  State& s = Driver();
  if (index < 0 || static_cast<size_t>(index) >= s.requests.size()) return 0;
  int count = size < kRecordedBytes ? size : kRecordedBytes;
  memcpy(copy, s.requests[index].data(), count);
  return 1;
}

extern "C" void SampleDriverSetRecording(int on) {
  Locked guard;
  Driver().recording = on != 0;
}

extern "C" void SampleDriverRejectUnknownCommands(int on) { RejectUnknownCommands(on); }

extern "C" void SampleDriverSetCallHook(SampleDriverCallHook hook) { callHook = hook; }
