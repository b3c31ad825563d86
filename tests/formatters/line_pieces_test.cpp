// A request reaches the trace file in two writes: what it asks for, before
// the driver has it (so that a request that never returns still shows), and
// its outcome, after the driver returns, each under one hold of the write
// lock. An output longer than the module's buffer is still one write.

#include <string.h>

#include <functional>

#include "formatter_test.h"
#include "support/import_hook.h"

namespace {

typedef BOOL(WINAPI* WriteFileFunction)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef void(WINAPI* LockFunction)(PSRWLOCK);

// EventsOf fills these in once the hooks are in place and before it sends anything. The recording
// functions pass each call on through them, so the module's locking and writing still really
// happen.
WriteFileFunction originalWriteFile = nullptr;
LockFunction originalAcquire = nullptr;
LockFunction originalRelease = nullptr;
// What the module did, in order: "lock", "unlock", "driver" or the bytes of
// a write.
std::vector<std::string>* events = nullptr;

BOOL WINAPI RecordingWriteFile(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                               LPOVERLAPPED overlapped) {
  // The length comes from `count`, since the bytes handed to WriteFile need not end in a NUL.
  if (events != nullptr) events->emplace_back(static_cast<const char*>(bytes), count);
  return originalWriteFile(file, bytes, count, written, overlapped);
}
void WINAPI RecordingAcquire(PSRWLOCK lock) {
  originalAcquire(lock);
  // Recorded after the lock is taken, while the release is recorded before it is given up. Both
  // events are thus added while the lock is held, and a write made under the lock always falls
  // between them.
  if (events != nullptr) events->push_back("lock");
}
void WINAPI RecordingRelease(PSRWLOCK lock) {
  if (events != nullptr) events->push_back("unlock");
  originalRelease(lock);
}
void RecordDriverCall(unsigned char*) {
  if (events != nullptr) events->push_back("driver");
}

// Watches the module from outside: its imports of WriteFile and of the lock functions are replaced
// for the length of one request, and the driver reports its own call. The resulting list of events
// shows where each write fell.
class LinePiecesTest : public FormatterTest {
 protected:
  // What sending `command` made the module do.
  std::vector<std::string> EventsOf(int32_t command) {
    // Declared outside the inner block so that it outlives the hooks, which are taken out at the
    // end of that block, before the events are returned.
    std::vector<std::string> recorded;
    {
      ScopedImportHook write("kernel32.dll", "WriteFile",
                             reinterpret_cast<void*>(&RecordingWriteFile));
      ScopedImportHook acquire("kernel32.dll", "AcquireSRWLockExclusive",
                               reinterpret_cast<void*>(&RecordingAcquire));
      ScopedImportHook release("kernel32.dll", "ReleaseSRWLockExclusive",
                               reinterpret_cast<void*>(&RecordingRelease));
      originalWriteFile = write.Original<WriteFileFunction>();
      originalAcquire = acquire.Original<LockFunction>();
      originalRelease = release.Original<LockFunction>();
      SampleDriverSetCallHook(&RecordDriverCall);
      // Recording is switched on last and off right after the request, so nothing done while
      // hooking or unhooking gets into the events.
      events = &recorded;
      SendAsBuilt(command);
      events = nullptr;
      SampleDriverSetCallHook(0);
    }
    return recorded;
  }

  // Checks that the events are one output before the driver call and one
  // after it, each under one hold of the lock, and gives their pieces.
  ::testing::AssertionResult TwoOutputs(const std::vector<std::string>& recorded,
                                        std::vector<std::string>* before,
                                        std::vector<std::string>* after) {
    // Also serves as the record of whether the driver was called: it points at `before` until the
    // driver event moves it to `after`.
    std::vector<std::string>* output = before;
    bool locked = false;
    int outputs = 0;
    for (const std::string& event : recorded) {
      if (event == "lock" || event == "unlock") {
        // True for a "lock" while the lock is held and for an "unlock" while it is not; both break
        // the pairing.
        if (locked == (event == "lock"))
          return ::testing::AssertionFailure() << "unbalanced " << event;
        locked = !locked;
        // Counts holds of the lock, not writes. Two writes under one hold pass here and end up as
        // two pieces in the same vector, which the tests then reject.
        if (locked) ++outputs;
      } else if (event == "driver") {
        // Fails if the driver is called while the lock is held, and also if it is called a second
        // time, because `output` has then already moved on.
        if (locked || output != before)
          return ::testing::AssertionFailure() << "driver called mid-output";
        output = after;
      } else {
        if (!locked) return ::testing::AssertionFailure() << "a write outside the lock";
        output->push_back(event);
      }
    }
    // Exactly two holds and one driver call are required. A write is not: an output that took the
    // lock and wrote nothing leaves its vector empty for the caller to find.
    if (outputs != 2 || output != after) {
      return ::testing::AssertionFailure()
             << outputs << " outputs, driver " << (output == after ? "" : "not ") << "called";
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(LinePiecesTest, EachRequestIsOneWriteBeforeTheDriverAndOneAfter) {
  struct Case {
    const char* what;
    int32_t command;
    // Lays out what the case needs in the block, or is null when the block already holds it. The
    // cases share one block and depend on their order: the fetch has no build and walks the column
    // list that the describe before it left there.
    std::function<void()> build;
    std::string before, after;
  };
  unsigned char* id = Column("ID", 5);
  // Gives this column an object id, so its describe line includes "objid=7"; the line for NAME,
  // which has none set, leaves that part out.
  PutInt(id, ColumnField::ObjectId, 7);
  unsigned char* name = Column("NAME", 2, 20);
  // The column descriptors point straight at these two locals, which therefore have to live until
  // the last case has been sent.
  int32_t value = 42;
  int32_t null = -1;
  SetValue(id, &value, nullptr);
  SetValue(name, nullptr, &null);
  unsigned char* parameter = request.Record(ParameterField::Size);
  PutInt(parameter, ParameterField::Type, 5);
  const Case cases[] = {
      {"a connect with its parameters", 3,
       [&] {
         request.TextPointer(BlockField::UserId, "u")
             .TextPointer(BlockField::DbParm, "UID=u;PWD=secret;DSN=d");
       },
       Line("CONNECT TO TRACE SAMPLE:") + Line("USERID=u") +
           Line("DBPARM=UID=u;PWD=********;DSN=d"),
       kTimed},
      {"a describe with its column lines", 22,
       [&] {
         request.Pointer(BlockField::ColumnList, request.HostList({id, name}));
       },
       Line("DESCRIBE:"),
       kTimed + Line("name=ID,objid=7,len=4,type=LONG,qxt=5,dbt=0,ct=0,prec=0,scale=0") +
           Line("name=NAME,len=20,type=VCHAR,qxt=2,dbt=0,ct=0,prec=0,scale=0")},
      {"a fetch with its row", 23, nullptr, Line("FETCH NEXT:"),
       kTimed + Line("\tID=42\tNAME=NULL")},
      {"a statement with its bind lines", 224,
       [&] {
         request.TextPointer(BlockField::FirstArgument, "SELECT 1");
         request.Pointer(BlockField::SecondArgument,
                         request.HostList({BindParameter(2, 3, "P1", request.Keep("abc")),
                                           BindParameter(5, 4, "P2", nullptr, -1)}));
       },
       Line("PREPARE WITH BIND VARIABLES:") + Line("SELECT 1") +
           Line("VCHAR Length=3 ID=P1 *abc*") + Line("LONG Length=4 ID=P2 (NULL)"),
       kTimed},
      {"a remote procedure with its parameter lines", 248,
       [&] {
         request.TextPointer(BlockField::ObjectName, "P1")
             .Pointer(BlockField::SecondArgument, request.HostList({parameter}));
       },
       Line("EXECUTE REMOTE PROCEDURE: P1") + "\r\n TYPE LONG ", kTimed},
      {"a count line", 38, nullptr, Line("GET AFFECTED ROWS:"),
       kTimed + Line("^ 0 Rows Affected ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.build) c.build();
    std::vector<std::string> before, after;
    ASSERT_TRUE(TwoOutputs(EventsOf(c.command), &before, &after));
    // Comparing with a vector of one string checks the number of writes and their bytes together:
    // the same text in two writes would fail.
    EXPECT_EQ(std::vector<std::string>{c.before}, before);
    EXPECT_EQ(std::vector<std::string>{c.after}, after);
  }
}

TEST_F(LinePiecesTest, LabelAndErrorLinesGoInTheirRequestsWrites) {
  ModuleHooks::SetProfileInt("ShowDBINames", 1);
  // The profile setting is read when a connection opens, so it has no effect on the one SetUp
  // made.
  Reconnect();
  DriverAnswer answer = {};
  answer.command = DBI_ROLLBACK;
  answer.returnCode = 5;
  answer.dbmsReturnCode = 7;
  answer.errorText = "boom";
  // Queued ahead of the plain answer that SendAsBuilt adds for the same command, so the rollback
  // gets this one, as the expected "Error 5 (rc 7)" shows.
  SampleDriverQueueAnswer(&answer);
  std::vector<std::string> before, after;
  ASSERT_TRUE(TwoOutputs(EventsOf(6), &before, &after));
  EXPECT_EQ(std::vector<std::string>{Line("ROLLBACK:(DBI_ROLLBACK)")}, before);
  EXPECT_EQ(std::vector<std::string>{kTimed + Line("") + "\r\n Error 5 (rc 7) : boom"}, after);
}

// Texts longer than the buffer (a column name, a statement, connect
// parameters): each output is still one write.
TEST_F(LinePiecesTest, AnOutputLongerThanTheBufferIsStillOneWrite) {
  std::string longName(6000, 'N');
  unsigned char* column = Column(longName.c_str(), 1, 8);
  request.Pointer(BlockField::ColumnList, request.HostList({column, Column("B", 1, 1)}));
  std::vector<std::string> before, after;
  ASSERT_TRUE(TwoOutputs(EventsOf(22), &before, &after));
  // Stops the test if there is no write or more than one, before after[0] is read.
  ASSERT_EQ(1u, after.size());
  EXPECT_TRUE(SameBytes(
      kTimed + Line("name=" + longName + ",len=8,type=CHAR,qxt=1,dbt=0,ct=0,prec=0,scale=0") +
          Line("name=B,len=1,type=CHAR,qxt=1,dbt=0,ct=0,prec=0,scale=0"),
      after[0]));

  std::string statement = "SELECT '" + std::string(9000, 's') + "'";
  request.TextPointer(BlockField::FirstArgument, statement);
  // TwoOutputs appends to the vectors, so the pieces of the previous request have to go first.
  before.clear();
  after.clear();
  // The statement is part of what is asked for, so here the long output is the one before the
  // driver call; in the describe above it was the one after.
  ASSERT_TRUE(TwoOutputs(EventsOf(21), &before, &after));
  ASSERT_EQ(1u, before.size());
  EXPECT_TRUE(SameBytes(Line("PREPARE:") + Line(statement), before[0]));

  // Masking shrinks these 5000 bytes to eight asterisks. The 6000 characters of the DSN are what
  // keeps the written output long.
  std::string password(5000, 'p');
  request.TextPointer(BlockField::UserId, "")
      .TextPointer(BlockField::DbParm, "UID=u;PWD=" + password + ";DSN=" + longName);
  before.clear();
  after.clear();
  ASSERT_TRUE(TwoOutputs(EventsOf(3), &before, &after));
  ASSERT_EQ(1u, before.size());
  EXPECT_TRUE(SameBytes(
      Line("CONNECT TO TRACE SAMPLE:") + Line("DBPARM=UID=u;PWD=********;DSN=" + longName),
      before[0]));
}

}  // namespace
