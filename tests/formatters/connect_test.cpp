// The connection details of DBI_CONNECT and DBI_DIALOG_CONNECT.

#include <string.h>

#include "formatter_test.h"

namespace {

// A text parameter: absent (0 pointer), empty, or a text.
struct Text {
  const char* text;  // nullptr for a 0 pointer
};

// The two connects take their parameters from different places: DBI_CONNECT from the block's own
// fields, DBI_DIALOG_CONNECT from a record at SecondArgument. Each test fills one or both, sends,
// and compares one prefixed line per parameter present, followed by the timing. PutText serves
// either place because it takes the memory to write to and an offset.
class ConnectTest : public FormatterTest {
 protected:
  void PutText(unsigned char* record, unsigned offset, Text value) {
    // A null is stored too instead of being skipped. That clears the pointer of the case before,
    // so the loops need no separate clearing step.
    PutPointer(record, offset, value.text != nullptr ? request.Keep(value.text) : nullptr);
  }
  // The lines of a connect, each with this block's prefix.
  std::string Lines(const std::vector<std::string>& contents) {
    std::string bytes;
    // The prefix is added once per entry, not per line break, so a value such as "a\r\nb" runs on
    // to a second line without one.
    for (const std::string& content : contents) bytes += Line(content);
    return bytes;
  }
};

// A parameter has a line only if its text is neither null nor empty. Texts are copied as they are:
// "\t%s%x" must come out unchanged and not be taken as a format.
TEST_F(ConnectTest, ConnectWritesThePresentParametersInItsOrder) {
  struct Case {
    const char* name;
    // Declared in the order in which the lines are expected, so a case reads the same way as its
    // trace. The dialog connect has another order, with the server before the lock.
    Text userId, database, logId, lock, dbParm, server;
    std::vector<std::string> lines;
  } cases[] = {
      {"every pointer 0",
       {nullptr},
       {nullptr},
       {nullptr},
       {nullptr},
       {nullptr},
       {nullptr},
       {"CONNECT TO TRACE SAMPLE:"}},
      {"every text empty", {""}, {""}, {""}, {""}, {""}, {""}, {"CONNECT TO TRACE SAMPLE:"}},
      {"user and server",
       {"user1"},
       {nullptr},
       {""},
       {nullptr},
       {nullptr},
       {"srv1"},
       {"CONNECT TO TRACE SAMPLE:", "USERID=user1", "SERVER=srv1"}},
      {"all six",
       {"u"},
       {"payroll"},
       {"log in"},
       {"RC"},
       {"DisableBind=1"},
       {"srv"},
       {"CONNECT TO TRACE SAMPLE:", "USERID=u", "DATABASE=payroll", "LOGID=log in", "LOCK=RC",
        "DBPARM=DisableBind=1", "SERVER=srv"}},
      {"texts as they are",
       {nullptr},
       {"a\r\nb"},
       {nullptr},
       {nullptr},
       {nullptr},
       {"\t%s%x"},
       {"CONNECT TO TRACE SAMPLE:", "DATABASE=a\r\nb", "SERVER=\t%s%x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutText(request.Block(), BlockField::UserId, c.userId);
    PutText(request.Block(), BlockField::Database, c.database);
    PutText(request.Block(), BlockField::LogId, c.logId);
    PutText(request.Block(), BlockField::Lock, c.lock);
    PutText(request.Block(), BlockField::DbParm, c.dbParm);
    PutText(request.Block(), BlockField::Server, c.server);
    Mark();
    SendAsBuilt(DBI_CONNECT);
    EXPECT_TRUE(SameBytes(Lines(c.lines) + kTimed, SinceMark()));
  }
}

// On a connection's later connect: its first one, without a name, binds no
// driver and writes no connect lines. The later one is refused as well, but
// only once the trace shows what it asked for.
TEST_F(ConnectTest, ConnectWritesAnEmptyDbmsNameAsItIs) {
  request.HeldText(BlockField::DbmsName, "");
  SendAsBuilt(DBI_CONNECT);
  EXPECT_TRUE(SameBytes(Line("CONNECT TO :") + Line("") +
                            "\r\n Error 999 (rc -1) : DBMS \"\" is not supported in your current "
                            "installation.",
                        SinceMark()));
}

TEST_F(ConnectTest, DialogConnectWritesTheRecordsParametersInItsOrder) {
  struct Case {
    const char* name;
    Text dbmsName, userId, logId, server, data, lock, dbParm;
    std::vector<std::string> lines;
  } cases[] = {
      {"nothing present",
       {nullptr},
       {nullptr},
       {nullptr},
       {nullptr},
       {nullptr},
       {nullptr},
       {nullptr},
       {"DIALOG CONNECT:"}},
      {"empty name, one parameter",
       {""},
       {nullptr},
       {""},
       {"srv"},
       {nullptr},
       {nullptr},
       {nullptr},
       {"DIALOG CONNECT:", "SERVER=srv"}},
      {"all present",
       {"TRACE SAMPLE"},
       {"u"},
       {"log"},
       {"srv"},
       {"sales"},
       {"RR"},
       {"DisableBind=1"},
       {"DIALOG CONNECT TO TRACE SAMPLE:", "USERID=u", "LOGID=log", "SERVER=srv", "DATA=sales",
        "LOCK=RR", "DBPARM=DisableBind=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char* dialog = request.Record(DialogField::Size);
    PutText(dialog, DialogField::DbmsName, c.dbmsName);
    PutText(dialog, DialogField::UserId, c.userId);
    PutText(dialog, DialogField::LogId, c.logId);
    PutText(dialog, DialogField::Server, c.server);
    PutText(dialog, DialogField::Data, c.data);
    PutText(dialog, DialogField::Lock, c.lock);
    PutText(dialog, DialogField::DbParm, c.dbParm);
    // The block's own parameters belong to DBI_CONNECT and stay out.
    request.TextPointer(BlockField::UserId, "block user")
        .TextPointer(BlockField::Database, "block database");
    request.Pointer(BlockField::SecondArgument, dialog);
    Mark();
    SendAsBuilt(DBI_DIALOG_CONNECT);
    EXPECT_TRUE(SameBytes(Lines(c.lines) + kTimed, SinceMark()));
  }
}

TEST_F(ConnectTest, DialogConnectWithoutItsRecordWritesNothing) {
  // Without the record there is no title either, in contrast to a record whose fields are all 0,
  // which still gives "DIALOG CONNECT:".
  request.Pointer(BlockField::SecondArgument, nullptr);
  SendAsBuilt(DBI_DIALOG_CONNECT);
  // The timing ends the line written before.
  EXPECT_TRUE(SameBytes(kTimed, SinceMark()));
}

TEST_F(ConnectTest, TheDriverSeesTheConnectAsTheHostBuiltIt) {
  request.TextPointer(BlockField::UserId, "u").TextPointer(BlockField::DbParm, "UID=u;PWD=secret");
  unsigned char* dialog = request.Record(DialogField::Size);
  PutPointer(dialog, DialogField::DbParm, request.Keep("PWD=secret"));
  request.Pointer(BlockField::SecondArgument, dialog);
  for (int32_t command : {DBI_CONNECT, DBI_DIALOG_CONNECT}) {
    SCOPED_TRACE(command);
    // Set before the copy, because the command differs between the two passes and the copy must
    // match what the driver gets.
    request.Command(command);
    std::vector<unsigned char> built(request.Block(), request.Block() + BlockField::Recorded);
    HostSnapshot snapshot;
    snapshot.Take(dialog, DialogField::Size);
    // Comparing the block shows only that its pointers are the same. The texts behind them are
    // taken separately, terminator included, so that a change made in place, for instance to a
    // password, would be noticed.
    snapshot.Take(GetPointer(dialog, DialogField::DbParm), strlen("PWD=secret") + 1);
    snapshot.Take(request.ReadPointer(BlockField::DbParm), strlen("UID=u;PWD=secret") + 1);
    SendAsBuilt(command);
    std::vector<unsigned char> seen(BlockField::Recorded);
    ASSERT_TRUE(
        SampleDriverGetRequest(SampleDriverRequestCount() - 1, seen.data(), BlockField::Recorded));
    EXPECT_EQ(built, seen);
    EXPECT_TRUE(snapshot.Unchanged());
  }
}

TEST_F(ConnectTest, LongParametersReachTheTraceWhole) {
  std::string database(3000, 'd');
  std::string server = std::string(1200, 's') + "\x82\xa0";
  request.TextPointer(BlockField::Database, database).TextPointer(BlockField::Server, server);
  unsigned char* dialog = request.Record(DialogField::Size);
  // A name that the host maps to the connection's own driver.
  std::string dbmsName = "TRACE SAM" + std::string(2000, 'N');
  PutPointer(dialog, DialogField::DbmsName, request.Keep(dbmsName));
  PutPointer(dialog, DialogField::Data, request.Keep(database));
  request.Pointer(BlockField::SecondArgument, dialog);

  SendAsBuilt(DBI_CONNECT);
  SendAsBuilt(DBI_DIALOG_CONNECT);
  EXPECT_TRUE(SameBytes(
      Lines({"CONNECT TO TRACE SAMPLE:", "DATABASE=" + database, "SERVER=" + server}) + kTimed +
          Lines({"DIALOG CONNECT TO " + dbmsName + ":", "DATA=" + database}) + kTimed,
      SinceMark()));
}

}  // namespace
