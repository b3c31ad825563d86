// A host that survives a fault in the module: its structured handler
// around the database calls catches an access violation that a bad host
// text causes, and the process goes on. The fault must then find none of
// the module's locks held, or every other connection of the process would
// wait for it for ever: no text of the host is read while a trace file's
// lock (or the table of files' lock) is taken.
//
// Here each host text ends at the last byte of its committed memory with
// no terminator, and the page after it is reserved only. A handler of the
// test notes, at the fault, how many of the module's locks the faulting
// thread holds, then commits the page (zeros: the text ends there) and lets
// the module go on.

#include <string.h>

#include <memory>
#include <string>

#include "faults/fault_figures.h"
#include "faults/whole_session.h"
#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

typedef void(WINAPI* LockFunction)(PSRWLOCK);
LockFunction realAcquire = nullptr;
LockFunction realRelease = nullptr;
thread_local int locksHeld = 0;

void WINAPI CountedAcquire(PSRWLOCK lock) {
  realAcquire(lock);
  ++locksHeld;
}
void WINAPI CountedRelease(PSRWLOCK lock) {
  --locksHeld;
  realRelease(lock);
}

LPVOID WINAPI NoHeapBlock(HANDLE, DWORD, SIZE_T) { return nullptr; }

// Texts that run into memory that is not there.
class UnterminatedText {
 public:
  explicit UnterminatedText(const std::string& text) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    size_t pages = (text.size() + page_ - 1) / page_;
    base_ = static_cast<char*>(VirtualAlloc(0, (pages + 1) * page_, MEM_RESERVE, PAGE_NOACCESS));
    VirtualAlloc(base_, pages * page_, MEM_COMMIT, PAGE_READWRITE);
    end_ = base_ + pages * page_;
    start_ = end_ - text.size();
    memcpy(start_, text.data(), text.size());
  }
  ~UnterminatedText() { VirtualFree(base_, 0, MEM_RELEASE); }
  const char* Text() const { return start_; }
  // Commits the missing page, zeros, when `address` is in it.
  bool Repair(const void* address) {
    const char* at = static_cast<const char*>(address);
    if (at < end_ || at >= end_ + page_) return false;
    return VirtualAlloc(end_, page_, MEM_COMMIT, PAGE_READWRITE) != 0;
  }

 private:
  char* base_;
  char* start_;
  char* end_;
  size_t page_;
};

UnterminatedText* faultingText = nullptr;
int faults = 0;
int faultsUnderALock = 0;

LONG CALLBACK SurviveTheFault(EXCEPTION_POINTERS* exception) {
  EXCEPTION_RECORD* record = exception->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || faultingText == nullptr ||
      record->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  if (!faultingText->Repair(reinterpret_cast<const void*>(record->ExceptionInformation[1]))) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  ++faults;
  if (locksHeld != 0) ++faultsUnderALock;
  return EXCEPTION_CONTINUE_EXECUTION;
}

class HostFaultTest : public TraceTest {};

TEST_F(HostFaultTest, AFaultInAHostTextFindsNoLockOfTheModuleHeld) {
  ForgetFigures("25-host-faults");
  ScopedImportHook acquire("kernel32.dll", "AcquireSRWLockExclusive",
                           reinterpret_cast<void*>(&CountedAcquire));
  ScopedImportHook release("kernel32.dll", "ReleaseSRWLockExclusive",
                           reinterpret_cast<void*>(&CountedRelease));
  realAcquire = acquire.Original<LockFunction>();
  realRelease = release.Original<LockFunction>();
  void* handler = AddVectoredExceptionHandler(1, &SurviveTheFault);

  const std::string statement = "SELECT '" + std::string(9000, 's');
  const std::string dbParm = "UID=u;PWD=secret;Comment=" + std::string(6000, 'c');
  struct Case {
    const char* what;
    bool connect;      // the text is the DBPARM of a connect, else a statement
    bool noHeapBlock;  // no memory for an output longer than the buffer
    std::string text;
    std::string traced;  // the line the text gives once the page is there
  } cases[] = {
      {"a statement longer than the buffer", false, false, statement, statement},
      {"a statement longer than the buffer, without memory for it", false, true, statement,
       statement},
      {"connect parameters longer than the buffer", true, false, dbParm,
       "DBPARM=UID=u;PWD=********;Comment=" + std::string(6000, 'c')},
  };
  FigureRow row;
  row.area = "Host faults";
  row.what = "an access violation in a host text longer than the output buffer, caught by the host";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(tracePath.c_str());
    faults = faultsUnderALock = 0;
    UnterminatedText text(c.text);
    RequestBuilder request;
    if (!c.connect) Connect(request);
    {
      std::unique_ptr<ScopedImportHook> noMemory;
      if (c.noHeapBlock) {
        noMemory.reset(new ScopedImportHook("kernel32.dll", "HeapAlloc",
                                            reinterpret_cast<void*>(&NoHeapBlock)));
      }
      faultingText = &text;
      if (c.connect) {
        request.Pointer(BlockField::DbParm, text.Text());
        Connect(request);
      } else {
        request.Pointer(BlockField::FirstArgument, text.Text());
        Send(request, DBI_PREPARE);
      }
      faultingText = nullptr;
    }
    EXPECT_EQ(1, faults);
    EXPECT_EQ(0, faultsUnderALock) << "the fault came while the module held a lock";
    EXPECT_EQ(0, locksHeld);
    EXPECT_NE(std::string::npos, Trace().find("\r\n" + request.Prefix() + c.traced));
    Shutdown(request);
    ++row.times;
    row.crashes += faultsUnderALock;
  }
  RemoveVectoredExceptionHandler(handler);
  row.note =
      "3 texts: a statement, the same without memory for a larger buffer, connect parameters; each "
      "fault found no lock of the module held";
  RecordFigures("25-host-faults", {row});
}

}  // namespace
