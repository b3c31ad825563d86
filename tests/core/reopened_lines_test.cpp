// Two connections of one process share the trace file. While connection A
// waits in its driver, connection B writes a whole request; what A writes
// after the call that would go on the line written last (its timing
// suffix, " LENGTH=") then goes on a reopened line of A's own: CR LF, A's
// prefix, the request's heading and colon, and, with labels on, the label.
// Output that opens its own lines needs no reopening, and without a write
// of another connection between, the bytes are as they always were.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

LPVOID WINAPI NoHeapBlock(HANDLE, DWORD, SIZE_T) { return nullptr; }

// What the driver does in the middle of A's request: B's request, once.
std::function<void()> interruption;

void SendInterruption(unsigned char*) {
  std::function<void()> pending;
  pending.swap(interruption);  // B's own request must not step in again
  if (pending) pending();
}

class ReopenedLinesTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    SampleDriverSetCallHook(&SendInterruption);
  }
  void TearDown() override {
    SampleDriverSetCallHook(0);
    interruption = nullptr;
    TraceTest::TearDown();
  }

  // Connects B, then A, so that A wrote last; marks the trace.
  void OpenBoth() {
    Connect(b);
    Connect(a);
    Mark();
  }
  void CloseBoth() {
    Shutdown(a);
    Shutdown(b);
  }
  // Has B send `command` while A's next request is in its driver.
  void InterruptWith(int32_t command) {
    interruption = [this, command] { Send(b, command); };
  }
  void AnswerA(int32_t command, int32_t returnCode, const void* resultSlot = nullptr,
               const char* errorText = nullptr, int32_t dbmsCode = 0) {
    DriverAnswer answer = {};
    answer.command = command;
    answer.returnCode = returnCode;
    answer.dbmsReturnCode = dbmsCode;
    answer.errorText = errorText;
    answer.skipDataSet = 1;
    if (resultSlot != nullptr) {
      answer.setResultSlot = 1;
      answer.resultSlot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(resultSlot));
    }
    SampleDriverQueueAnswer(&answer);
  }
  std::string A(const std::string& content) const { return "\r\n" + a.Prefix() + content; }
  std::string B(const std::string& content) const { return "\r\n" + b.Prefix() + content; }

  RequestBuilder a, b;
};

// A's request of each kind, interrupted by B's ROLLBACK: what A writes
// before the call, and after it.
struct ReopenCase {
  const char* what;
  int labels, timing, showBindings;
  std::function<void(ReopenedLinesTest&, RequestBuilder&)> build;  // lays out A's request
  int32_t command;
  std::string before, after;  // A's bytes, with "<A>" for A's line opening
};

std::string WithOpening(const std::string& pattern, const std::string& opening) {
  std::string text = pattern;
  for (size_t at = text.find("<A>"); at != std::string::npos; at = text.find("<A>", at)) {
    text.replace(at, 3, opening);
  }
  return text;
}

TEST_F(ReopenedLinesTest, WhatAppendsToTheLineGoesOnAReopenedLineOfItsOwnConnection) {
  static int32_t blobLength = 1234;
  static int32_t rowCount = 3;
  const std::string t = kTimed;
  // A's driver time holds B's two clock readings, 42 counts apart each.
  const std::string t2 = " (0.126 MilliSeconds)";
  const ReopenCase cases[] = {
      {"a title line", 0, 1, 1, nullptr, 1, "<A>COMMIT:", "<A>COMMIT:" + t2},
      {"a title line with its label", 1, 1, 1, nullptr, 4, "<A>DISCONNECT:(DBI_DISCONNECT)",
       "<A>DISCONNECT:(DBI_DISCONNECT)" + t2},
      {"a connect: the heading holds the DBMS name", 0, 1, 1,
       [](ReopenedLinesTest&, RequestBuilder& r) { r.TextPointer(BlockField::UserId, "u1"); }, 3,
       "<A>CONNECT TO TRACE SAMPLE:<A>USERID=u1", "<A>CONNECT TO TRACE SAMPLE:" + t2},
      {"a dialog connect", 0, 1, 1,
       [](ReopenedLinesTest&, RequestBuilder& r) {
         unsigned char* dialog = r.Record(DialogField::Size);
         PutPointer(dialog, DialogField::DbmsName, r.Keep("TRACE SAMPLE"));
         PutPointer(dialog, DialogField::UserId, r.Keep("u2"));
         r.Pointer(BlockField::SecondArgument, dialog);
       },
       67, "<A>DIALOG CONNECT TO TRACE SAMPLE:<A>USERID=u2",
       "<A>DIALOG CONNECT TO TRACE SAMPLE:" + t2},
      {"a catalogue request: the title, not the objects", 0, 1, 1,
       [](ReopenedLinesTest&, RequestBuilder& r) {
         r.TextPointer(BlockField::FirstArgument, "EMP").TextPointer(BlockField::OwnerName, "SYS");
       },
       8, "<A>TABLE INFORMATION: TABLE=EMP OWNER=SYS", "<A>TABLE INFORMATION:" + t2},
      {"the unique key check keeps its leading blank", 0, 1, 1,
       [](ReopenedLinesTest&, RequestBuilder& r) {
         r.TextPointer(BlockField::FirstArgument, "EMP");
       },
       61, "<A> UNIQUE KEY CHECK: TABLE=EMP",
       "<A> UNIQUE KEY CHECK:" + t2 + "<A>NO, unique key not found"},
      {"a statement: the title line, not the text", 1, 1, 1,
       [](ReopenedLinesTest&, RequestBuilder& r) {
         r.TextPointer(BlockField::FirstArgument, "SELECT 1");
       },
       21, "<A>PREPARE:<A>SELECT 1(DBI_PREPARE)", "<A>PREPARE:(DBI_PREPARE)" + t2},
      {"a blob read: the suffix, then the length", 0, 1, 1,
       [](ReopenedLinesTest&, RequestBuilder& r) {
         r.TextPointer(BlockField::ObjectName, "C")
             .TextPointer(BlockField::BlobTable, "T")
             .TextPointer(BlockField::FirstArgument, "W");
       },
       120, "<A>BLOB READ: COLUMN=C TABLE=T CLAUSE=W", "<A>BLOB READ:" + t2 + " LENGTH=1234"},
      {"a blob read untimed: the length alone", 0, 0, 1,
       [](ReopenedLinesTest&, RequestBuilder& r) {
         r.TextPointer(BlockField::ObjectName, "C")
             .TextPointer(BlockField::BlobTable, "T")
             .TextPointer(BlockField::FirstArgument, "W");
       },
       120, "<A>BLOB READ: COLUMN=C TABLE=T CLAUSE=W", "<A>BLOB READ: LENGTH=1234"},
      {"a failed request: the suffix reopened, the error lines after it", 0, 1, 1, nullptr, 6,
       "<A>ROLLBACK:", "<A>ROLLBACK:" + t2 + "<A>\r\n Error 5 (rc 7) : boom"},
      {"a failed request untimed: the error lines open their own", 0, 0, 1, nullptr, 6,
       "<A>ROLLBACK:", "<A>\r\n Error 5 (rc 7) : boom"},
      {"a count line untimed opens its own", 0, 0, 1, nullptr, 38,
       "<A>GET AFFECTED ROWS:", "<A>^ 3 Rows Affected "},
      {"a count line timed", 0, 1, 1, nullptr, 38,
       "<A>GET AFFECTED ROWS:", "<A>GET AFFECTED ROWS:" + t2 + "<A>^ 3 Rows Affected "},
      {"a debug message has no title", 0, 1, 1,
       [](ReopenedLinesTest&, RequestBuilder& r) {
         r.TextPointer(BlockField::SecondArgument, "hello");
       },
       241, "<A>hello", "<A>" + t2},
      {"a debug message with its label", 1, 1, 1,
       [](ReopenedLinesTest&, RequestBuilder& r) {
         r.TextPointer(BlockField::SecondArgument, "hello");
       },
       241, "<A>hello(DBI_DEBUG_MESSAGE)", "<A>(DBI_DEBUG_MESSAGE)" + t2},
      {"bind values not shown: nothing before the call, the title after it", 0, 1, 0, nullptr, 244,
       "", "<A>BIND VALUES:" + t2},
  };
  for (const ReopenCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleHooks::SetProfileInt("ShowDBINames", c.labels);
    ModuleHooks::SetProfileInt("TIMING", c.timing);
    ModuleHooks::SetProfileInt("ShowBindings", c.showBindings);
    OpenBoth();
    if (c.build) c.build(*this, a);
    const void* slot = c.command == DBI_READ_BLOB ? static_cast<const void*>(&blobLength)
                       : c.command == DBI_GET_AFFECTED_ROWS
                           ? reinterpret_cast<const void*>(static_cast<uintptr_t>(rowCount))
                           : nullptr;
    int32_t returnCode = c.command == DBI_ROLLBACK ? 5 : 0;
    AnswerA(c.command, returnCode, slot, returnCode != 0 ? "boom" : nullptr,
            returnCode != 0 ? 7 : 0);
    InterruptWith(1);
    Send(a, c.command);
    std::string bCommit = B(c.labels ? "COMMIT:(DBI_COMMIT)" : "COMMIT:") + (c.timing ? t : "");
    std::string opening = "\r\n" + a.Prefix();
    EXPECT_TRUE(SameBytes(WithOpening(c.before, opening) + bCommit + WithOpening(c.after, opening),
                          SinceMark()));
    CloseBoth();
    DeleteFileA(tracePath.c_str());
    for (unsigned field :
         {BlockField::SecondArgument, BlockField::FirstArgument, BlockField::UserId,
          BlockField::ObjectName, BlockField::BlobTable, BlockField::OwnerName,
          BlockField::ResultSlot, BlockField::ReturnCode, BlockField::DbmsReturnCode})
      a.Int(field, 0);
    a.HeldText(BlockField::ErrorText, "");
  }
}

// Without B between, the same requests write what they always did.
TEST_F(ReopenedLinesTest, WithNothingBetweenTheBytesAreAsBefore) {
  static int32_t blobLength = 1234;
  OpenBoth();
  Send(a, DBI_COMMIT);
  a.TextPointer(BlockField::ObjectName, "C")
      .TextPointer(BlockField::BlobTable, "T")
      .TextPointer(BlockField::FirstArgument, "W");
  AnswerA(120, 0, &blobLength);
  Send(a, DBI_READ_BLOB);
  EXPECT_TRUE(SameBytes(
      A("COMMIT:") + kTimed + A("BLOB READ: COLUMN=C TABLE=T CLAUSE=W") + kTimed + " LENGTH=1234",
      SinceMark()));
  CloseBoth();
}

// A label that stands alone before the call (a request without title) is
// appended to the line written last as well: after B's line, it goes on a
// line of A's own.
TEST_F(ReopenedLinesTest, ALabelAloneAfterAnotherConnectionsLineOpensALineOfItsOwn) {
  ModuleHooks::SetProfileInt("ShowDBINames", 1);
  OpenBoth();
  Send(a, 81);
  Send(b, DBI_COMMIT);
  Send(a, 81);
  Send(a, 18);
  EXPECT_TRUE(SameBytes("(DBI_SUPPORT_CLUSTERED_IDX )" + B("COMMIT:(DBI_COMMIT)") + kTimed +
                            A("(DBI_SUPPORT_CLUSTERED_IDX )") + "()",
                        SinceMark()));
  CloseBoth();
}

// Writes to another file, or of the other connection before A's own last
// write, leave A's lines as they are; the same file under another name
// counts as the same file.
TEST_F(ReopenedLinesTest, OnlyWritesToTheSameFileBetweenCount) {
  std::string otherFile = TestFilePath("-other.log");
  DeleteFileA(otherFile.c_str());
  QxvmStubSetSetting("database", "DBTraceFile", otherFile.c_str());
  Connect(b);
  QxvmStubSetSetting("database", "DBTraceFile", tracePath.c_str());
  Connect(a);
  Mark();
  InterruptWith(6);
  Send(a, DBI_COMMIT);
  EXPECT_TRUE(SameBytes(A("COMMIT:") + " (0.126 MilliSeconds)", SinceMark()));
  CloseBoth();
  DeleteFileA(otherFile.c_str());

  // The same file by a name that differs in case and in a "." step.
  DeleteFileA(tracePath.c_str());
  size_t slash = tracePath.find_last_of('\\');
  std::string otherName = tracePath.substr(0, slash) + "\\.\\" + tracePath.substr(slash + 1);
  for (char& c : otherName) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  QxvmStubSetSetting("database", "DBTraceFile", otherName.c_str());
  Connect(b);
  QxvmStubSetSetting("database", "DBTraceFile", tracePath.c_str());
  Connect(a);
  Mark();
  Send(b, DBI_ROLLBACK);
  Send(a, DBI_COMMIT);  // opens its own line: nothing to reopen
  InterruptWith(6);
  Send(a, DBI_COMMIT);
  EXPECT_TRUE(SameBytes(B("ROLLBACK:") + kTimed + A("COMMIT:") + kTimed + A("COMMIT:") +
                            B("ROLLBACK:") + kTimed + A("COMMIT:") + " (0.126 MilliSeconds)",
                        SinceMark()));
  CloseBoth();
}

// However many other trace files the process has open, two connections of
// one file know of each other's writes: here A opens the file as the 33rd
// at once, one of the others closes, and B opens the same file.
TEST_F(ReopenedLinesTest, ConnectionsOfOneFileSeeEachOthersWritesWhateverElseIsOpen) {
  std::vector<std::unique_ptr<RequestBuilder>> others;
  for (int i = 0; i < 40; ++i) {
    std::string file = TestFilePath("-other" + std::to_string(i) + ".log");
    DeleteFileA(file.c_str());
    QxvmStubSetSetting("database", "DBTraceFile", file.c_str());
    others.emplace_back(new RequestBuilder());
    Connect(*others.back());
    if (i == 31) {
      QxvmStubSetSetting("database", "DBTraceFile", tracePath.c_str());
      Connect(a);
    }
  }
  Shutdown(*others[0]);
  QxvmStubSetSetting("database", "DBTraceFile", tracePath.c_str());
  Connect(b);
  Mark();
  InterruptWith(6);
  Send(a, DBI_COMMIT);
  EXPECT_TRUE(
      SameBytes(A("COMMIT:") + B("ROLLBACK:") + kTimed + A("COMMIT:") + " (0.126 MilliSeconds)",
                SinceMark()));
  CloseBoth();
  for (size_t i = 1; i < others.size(); ++i) Shutdown(*others[i]);
  for (size_t i = 0; i < others.size(); ++i)
    DeleteFileA(TestFilePath("-other" + std::to_string(i) + ".log").c_str());
}

// A connection whose file could get no record of the process's table (no
// memory for one) cannot tell whether another wrote to the file: it
// reopens its line on every output that would go on the line written last,
// and so does a connection that opens the same file meanwhile. Once they
// are gone, the file gets its record again.
TEST_F(ReopenedLinesTest, WithoutARecordOfItsFileAConnectionReopensItsLineOnEveryOutput) {
  {
    ScopedImportHook noMemory("kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&NoHeapBlock));
    Connect(a);
  }
  Connect(b);
  Mark();
  Send(a, DBI_COMMIT);
  Send(a, DBI_ROLLBACK);
  Send(b, DBI_COMMIT);
  EXPECT_TRUE(SameBytes(A("COMMIT:") + A("COMMIT:") + kTimed + A("ROLLBACK:") + A("ROLLBACK:") +
                            kTimed + B("COMMIT:") + B("COMMIT:") + kTimed,
                        SinceMark()));
  CloseBoth();

  Connect(a);
  Mark();
  Send(a, DBI_COMMIT);
  EXPECT_TRUE(SameBytes(A("COMMIT:") + kTimed, SinceMark()));
  Shutdown(a);
}

}  // namespace
