// The connection details of DBI_CONNECT and DBI_DIALOG_CONNECT.

#include <string.h>

#include "formatter_test.h"

namespace {

const unsigned kLogId = 0x197, kServer = 0x19B, kDatabase = 0x1A7, kUserId = 0x1AF,
               kLock = 0x1B3, kDbParm = 0x1B7;
const int32_t kConnect = 3, kDialogConnect = 67;

// A text parameter: absent (0 pointer), empty, or a text.
struct Text {
  const char* text;  // nullptr for a 0 pointer
};

class ConnectTest : public FormatterTest {
 protected:
  void PutText(unsigned char* record, unsigned offset, Text value) {
    PutPointer(record, offset, value.text != nullptr ? request.Keep(value.text) : nullptr);
  }
  // The lines of a connect, each with this block's prefix.
  std::string Lines(const std::vector<std::string>& contents) {
    std::string bytes;
    for (const std::string& content : contents) bytes += Line(content);
    return bytes;
  }
};

TEST_F(ConnectTest, ConnectWritesThePresentParametersInItsOrder) {
  struct Case {
    const char* name;
    Text userId, database, logId, lock, dbParm, server;
    std::vector<std::string> lines;
  } cases[] = {
      {"every pointer 0", {nullptr}, {nullptr}, {nullptr}, {nullptr}, {nullptr}, {nullptr},
       {"CONNECT TO TRACE SAMPLE:"}},
      {"every text empty", {""}, {""}, {""}, {""}, {""}, {""}, {"CONNECT TO TRACE SAMPLE:"}},
      {"user and server", {"user1"}, {nullptr}, {""}, {nullptr}, {nullptr}, {"srv1"},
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
      {"texts as they are", {nullptr}, {"a\r\nb"}, {nullptr}, {nullptr}, {nullptr}, {"\t%s%x"},
       {"CONNECT TO TRACE SAMPLE:", "DATABASE=a\r\nb", "SERVER=\t%s%x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutText(request.Block(), kUserId, c.userId);
    PutText(request.Block(), kDatabase, c.database);
    PutText(request.Block(), kLogId, c.logId);
    PutText(request.Block(), kLock, c.lock);
    PutText(request.Block(), kDbParm, c.dbParm);
    PutText(request.Block(), kServer, c.server);
    Mark();
    SendAsBuilt(kConnect);
    EXPECT_TRUE(SameBytes(Lines(c.lines) + kTimed, SinceMark()));
  }
}

TEST_F(ConnectTest, ConnectWritesAnEmptyDbmsNameAsItIs) {
  request.HeldText(0x117, "");
  SendAsBuilt(kConnect);
  EXPECT_TRUE(SameBytes(Line("CONNECT TO :") + kTimed, SinceMark()));
}

TEST_F(ConnectTest, DialogConnectWritesTheRecordsParametersInItsOrder) {
  const unsigned kName = 0x04, kDialogServer = 0x08, kDialogLogId = 0x0C, kData = 0x14,
                 kDialogUserId = 0x18, kDialogLock = 0x2A, kDialogDbParm = 0x2E;
  struct Case {
    const char* name;
    Text dbmsName, userId, logId, server, data, lock, dbParm;
    std::vector<std::string> lines;
  } cases[] = {
      {"nothing present", {nullptr}, {nullptr}, {nullptr}, {nullptr}, {nullptr}, {nullptr},
       {nullptr}, {"DIALOG CONNECT:"}},
      {"empty name, one parameter", {""}, {nullptr}, {""}, {"srv"}, {nullptr}, {nullptr},
       {nullptr}, {"DIALOG CONNECT:", "SERVER=srv"}},
      {"all present",
       {"TRACE ODBC"},
       {"u"},
       {"log"},
       {"srv"},
       {"sales"},
       {"RR"},
       {"DisableBind=1"},
       {"DIALOG CONNECT TO TRACE ODBC:", "USERID=u", "LOGID=log", "SERVER=srv", "DATA=sales",
        "LOCK=RR", "DBPARM=DisableBind=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char* dialog = request.Record(0x40);
    PutText(dialog, kName, c.dbmsName);
    PutText(dialog, kDialogUserId, c.userId);
    PutText(dialog, kDialogLogId, c.logId);
    PutText(dialog, kDialogServer, c.server);
    PutText(dialog, kData, c.data);
    PutText(dialog, kDialogLock, c.lock);
    PutText(dialog, kDialogDbParm, c.dbParm);
    // The block's own parameters belong to DBI_CONNECT and stay out.
    request.TextPointer(kUserId, "block user").TextPointer(kDatabase, "block database");
    request.Pointer(host::kSecondArgument, dialog);
    Mark();
    SendAsBuilt(kDialogConnect);
    EXPECT_TRUE(SameBytes(Lines(c.lines) + kTimed, SinceMark()));
  }
}

TEST_F(ConnectTest, DialogConnectWithoutItsRecordWritesNothing) {
  request.Pointer(host::kSecondArgument, nullptr);
  SendAsBuilt(kDialogConnect);
  // The timing ends the line written before.
  EXPECT_TRUE(SameBytes(kTimed, SinceMark()));
}

TEST_F(ConnectTest, TheDriverSeesTheConnectAsTheHostBuiltIt) {
  request.TextPointer(kUserId, "u").TextPointer(kDbParm, "UID=u;PWD=secret");
  unsigned char* dialog = request.Record(0x40);
  PutPointer(dialog, 0x2E, request.Keep("PWD=secret"));
  request.Pointer(host::kSecondArgument, dialog);
  for (int32_t command : {kConnect, kDialogConnect}) {
    SCOPED_TRACE(command);
    request.Command(command);
    std::vector<unsigned char> built(request.Block(), request.Block() + 0x274);
    HostSnapshot snapshot;
    snapshot.Take(dialog, 0x40);
    snapshot.Take(GetPointer(dialog, 0x2E), strlen("PWD=secret") + 1);
    snapshot.Take(request.ReadPointer(kDbParm), strlen("UID=u;PWD=secret") + 1);
    SendAsBuilt(command);
    std::vector<unsigned char> seen(0x274);
    ASSERT_TRUE(SampleDriverGetRequest(SampleDriverRequestCount() - 1, seen.data(), 0x274));
    EXPECT_EQ(built, seen);
    EXPECT_TRUE(snapshot.Unchanged());
  }
}

TEST_F(ConnectTest, LongParametersReachTheTraceWhole) {
  std::string database(3000, 'd');
  std::string server = std::string(1200, 's') + "\x82\xa0";
  request.TextPointer(kDatabase, database).TextPointer(kServer, server);
  unsigned char* dialog = request.Record(0x40);
  std::string dbmsName = std::string(2000, 'n');
  PutPointer(dialog, 0x04, request.Keep(dbmsName));
  PutPointer(dialog, 0x14, request.Keep(database));
  request.Pointer(host::kSecondArgument, dialog);

  SendAsBuilt(kConnect);
  SendAsBuilt(kDialogConnect);
  EXPECT_TRUE(SameBytes(Lines({"CONNECT TO TRACE SAMPLE:", "DATABASE=" + database,
                               "SERVER=" + server}) +
                            kTimed +
                            Lines({"DIALOG CONNECT TO " + dbmsName + ":", "DATA=" + database}) +
                            kTimed,
                        SinceMark()));
}

}  // namespace
