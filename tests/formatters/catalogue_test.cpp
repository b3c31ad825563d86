// The catalogue and object requests: one line of title and objects each,
// with the parameter lines of a remote procedure call.

#include <string.h>

#include <functional>

#include "formatter_test.h"

namespace {

const unsigned kUserId = 0x1AF, kObjectName = 0x1C3, kBlobTable = 0x1C7, kOwner = 0x1E7;
const int32_t kTableInfo = 8, kColumnsInfo = 9, kUniqueKey = 61, kColumnInfo = 64,
              kCompleteTableInfo = 70, kProcPrepare = 75, kCheckTable = 111, kReadBlob = 120,
              kWriteBlob = 121, kRpcExecute = 248;

class CatalogueTest : public FormatterTest {
 protected:
  // Clears every field the catalogue requests read.
  void ClearArguments() {
    for (unsigned offset : {unsigned(host::kFirstArgument), unsigned(host::kSecondArgument), kUserId, kObjectName,
                            kBlobTable, kOwner}) {
      request.Pointer(offset, nullptr);
    }
  }
  // A record whose first field points to `text` (0 for none).
  unsigned char* NameRecord(const char* text) {
    unsigned char* record = request.Record(4);
    if (text != nullptr) PutPointer(record, 0, request.Keep(text));
    return record;
  }
  unsigned char* TableCheck(const std::string& table, const std::string& owner) {
    unsigned char* record = request.Record(0x102 + owner.size() + 1);
    memcpy(record, table.c_str(), table.size() + 1);
    memcpy(record + 0x102, owner.c_str(), owner.size() + 1);
    return record;
  }
  unsigned char* Length(int32_t length) {
    unsigned char* record = request.Record(4);
    PutInt(record, 0, length);
    return record;
  }
  unsigned char* ProcedureParameter(int32_t type, int16_t byReference, int16_t isArray) {
    unsigned char* parameter = request.Record(0x2C);
    PutInt(parameter, 0x10, type);
    PutInt16(parameter, 0x28, byReference);
    PutInt16(parameter, 0x2A, isArray);
    return parameter;
  }
};

TEST_F(CatalogueTest, EachRequestIsItsTitleAndTheObjectsItNames) {
  struct Case {
    const char* name;
    int32_t command;
    std::function<void()> build;
    std::string trace;  // after the prefix of the request's line
  } cases[] = {
      {"columns of a table", kColumnsInfo,
       [&] { request.TextPointer(host::kFirstArgument, "EMP").TextPointer(kOwner, "SYS"); },
       "COLUMNS INFORMATION: TABLE=EMP OWNER=SYS"},
      {"table info with an owner only", kTableInfo,
       [&] { request.TextPointer(host::kFirstArgument, "").TextPointer(kOwner, "SYS"); },
       "TABLE INFORMATION: OWNER=SYS"},
      {"table info with nothing", kTableInfo, [] {}, "TABLE INFORMATION:"},
      {"extended attributes", kCompleteTableInfo,
       [&] { request.TextPointer(host::kFirstArgument, "EMP").TextPointer(kOwner, "SYS"); },
       "GET EXTENDED ATTRIBUTES: TABLE=EMP OWNER=SYS"},
      {"unique key", kUniqueKey,
       [&] {
         request.TextPointer(host::kFirstArgument, "EMP").TextPointer(kOwner, "SYS");
         request.TextPointer(kUserId, "U1");
       },
       " UNIQUE KEY CHECK: TABLE=EMP OWNER=SYS USER=U1"},
      {"unique key with a user only", kUniqueKey, [&] { request.TextPointer(kUserId, "U1"); },
       " UNIQUE KEY CHECK: USER=U1"},
      {"column info", kColumnInfo,
       [&] { request.Pointer(host::kSecondArgument, NameRecord("C1")); },
       "COLUMN_INFO: name=C1"},
      {"column info without a name", kColumnInfo,
       [&] { request.Pointer(host::kSecondArgument, NameRecord(nullptr)); },
       "COLUMN_INFO: name="},
      {"column info without its record", kColumnInfo, [] {}, "COLUMN_INFO:"},
      {"check table", kCheckTable,
       [&] {
         request.Pointer(host::kSecondArgument, TableCheck("EMP", "SYS"));
         request.Pointer(host::kFirstArgument, NameRecord("C1"));
       },
       "VALIDATE TABLE: TABLE=EMP OWNER=SYS COLUMN=C1"},
      {"check table with an empty table name", kCheckTable,
       [&] {
         request.Pointer(host::kSecondArgument, TableCheck("", "SYS"));
         request.Pointer(host::kFirstArgument, NameRecord("C1"));
       },
       "VALIDATE TABLE: OWNER=SYS COLUMN=C1"},
      {"check table without names", kCheckTable,
       [&] {
         request.Pointer(host::kSecondArgument, TableCheck("", ""));
         request.Pointer(host::kFirstArgument, NameRecord(""));
       },
       "VALIDATE TABLE:"},
      {"blob read with every pointer 0", kReadBlob, [] {}, "BLOB READ: COLUMN= TABLE= CLAUSE="},
      {"blob read", kReadBlob,
       [&] {
         request.TextPointer(kObjectName, "PIC").TextPointer(kBlobTable, "EMP");
         request.TextPointer(host::kFirstArgument, "WHERE ID=1");
       },
       "BLOB READ: COLUMN=PIC TABLE=EMP CLAUSE=WHERE ID=1"},
      {"blob update", kWriteBlob,
       [&] {
         request.TextPointer(kObjectName, "PIC").TextPointer(kBlobTable, "");
         request.TextPointer(host::kFirstArgument, "WHERE ID=1");
         request.Pointer(host::kSecondArgument, Length(2048));
       },
       "BLOB UPDATE: COLUMN=PIC TABLE= CLAUSE=WHERE ID=1 LENGTH=2048"},
      {"blob update with a negative length", kWriteBlob,
       [&] { request.Pointer(host::kSecondArgument, Length(-1)); },
       "BLOB UPDATE: COLUMN= TABLE= CLAUSE= LENGTH=-1"},
      {"blob update without its length", kWriteBlob, [] {},
       "BLOB UPDATE: COLUMN= TABLE= CLAUSE="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearArguments();
    c.build();
    Mark();
    SendAsBuilt(c.command);
    std::string after = c.command == kUniqueKey ? Line("NO, unique key not found") : "";
    EXPECT_TRUE(SameBytes(Line(c.trace) + kTimed + after, SinceMark()));
  }
}

TEST_F(CatalogueTest, CheckTableWithoutEitherRecordWritesNothing) {
  for (bool hasCheckRecord : {false, true}) {
    SCOPED_TRACE(hasCheckRecord);
    ClearArguments();
    if (hasCheckRecord) {
      request.Pointer(host::kSecondArgument, TableCheck("EMP", "SYS"));
    } else {
      request.Pointer(host::kFirstArgument, NameRecord("C1"));
    }
    Mark();
    SendAsBuilt(kCheckTable);
    EXPECT_TRUE(SameBytes(kTimed, SinceMark()));
  }
}

TEST_F(CatalogueTest, CheckTableReadsTheTableNameNoFurtherThanItsRoom) {
  // A table name that fills its 258 bytes runs straight into the owner.
  unsigned char* check = TableCheck("", "SYS");
  memset(check, 'T', 0x102);
  request.Pointer(host::kSecondArgument, check);
  request.Pointer(host::kFirstArgument, NameRecord("C1"));
  SendAsBuilt(kCheckTable);
  EXPECT_TRUE(SameBytes(
      Line("VALIDATE TABLE: TABLE=" + std::string(0x102, 'T') + " OWNER=SYS COLUMN=C1") + kTimed,
      SinceMark()));
}

TEST_F(CatalogueTest, TheLengthReadIsAppendedAfterTheBlobReadLine) {
  unsigned char* length = Length(4096);
  DriverAnswer answer = {};
  answer.command = kReadBlob;
  answer.skipDataSet = 1;
  answer.setResultSlot = 1;
  answer.resultSlot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(length));
  SampleDriverQueueAnswer(&answer);
  Send(request, kReadBlob);
  EXPECT_TRUE(
      SameBytes(Line("BLOB READ: COLUMN= TABLE= CLAUSE=") + kTimed + " LENGTH=4096", SinceMark()));
}

TEST_F(CatalogueTest, ARemoteProcedureCallHasALinePerParameter) {
  struct Case {
    const char* name;
    const char* procedure;
    std::vector<void*> parameters;
    int32_t count;
    std::string trace;
  } cases[] = {
      {"one plain LONG", "P1", {ProcedureParameter(5, 0, 0)}, -1,
       Line("EXECUTE REMOTE PROCEDURE: P1") + "\r\n TYPE LONG "},
      {"every kind",
       "P2",
       {ProcedureParameter(5, 1, 1), ProcedureParameter(1, 0, 0), ProcedureParameter(7, 2, 0),
        ProcedureParameter(4, 0, -1), ProcedureParameter(99, 0, 0)},
       -1,
       Line("EXECUTE REMOTE PROCEDURE: P2") + "\r\n ARRAY TYPE LONG REFERENCE " +
           "\r\n TYPE CHAR " + "\r\n TYPE DATE REFERENCE " + "\r\n ARRAY TYPE DECIMAL " +
           "\r\n TYPE ???? "},
      {"an empty list", "P3", {ProcedureParameter(5, 0, 0)}, 0,
       Line("EXECUTE REMOTE PROCEDURE: P3")},
      {"an empty name", "", {}, -1, Line("EXECUTE REMOTE PROCEDURE: ")},
      {"no name", nullptr, {}, -1, Line("EXECUTE REMOTE PROCEDURE:")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearArguments();
    if (c.procedure != nullptr) request.TextPointer(kObjectName, c.procedure);
    request.Pointer(host::kSecondArgument, request.HostList(c.parameters, c.count));
    Mark();
    SendAsBuilt(kRpcExecute);
    EXPECT_TRUE(SameBytes(c.trace + kTimed, SinceMark()));
  }
}

TEST_F(CatalogueTest, TheParameterWalkLeavesTheCursorWhereItStopsAndTheDriverSeesTheRest) {
  unsigned char* a = ProcedureParameter(5, 0, 0);
  unsigned char* b = ProcedureParameter(1, 1, 0);
  struct Case {
    const char* name;
    std::vector<void*> elements;
    int stopNode;
    std::string lines;
  } cases[] = {
      {"to the end", {a, b}, -1, "\r\n TYPE LONG \r\n TYPE CHAR REFERENCE "},
      {"a node without its element", {a, nullptr, b}, 1, "\r\n TYPE LONG "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearArguments();
    request.TextPointer(kObjectName, "P");
    unsigned char* list = request.HostList(c.elements);
    request.Pointer(host::kSecondArgument, list).Command(kRpcExecute);
    HostSnapshot snapshot;
    snapshot.TakeList(list);
    snapshot.Take(a, 0x2C);
    snapshot.Take(b, 0x2C);
    std::vector<unsigned char> built(request.Block(), request.Block() + 0x274);
    Mark();
    SendAsBuilt(kRpcExecute);
    EXPECT_TRUE(SameBytes(Line("EXECUTE REMOTE PROCEDURE: P") + c.lines + kTimed, SinceMark()));
    EXPECT_EQ(c.stopNode < 0 ? nullptr : ListNode(list, c.stopNode), ListCursor(list));
    EXPECT_TRUE(snapshot.Unchanged());
    std::vector<unsigned char> seen(0x274);
    ASSERT_TRUE(SampleDriverGetRequest(SampleDriverRequestCount() - 1, seen.data(), 0x274));
    EXPECT_EQ(built, seen);
  }
}

TEST_F(CatalogueTest, AProcedurePrepareWritesItsTextOnALineOfItsOwn) {
  request.TextPointer(host::kFirstArgument, "CREATE PROCEDURE p AS\r\nSELECT 1");
  SendAsBuilt(kProcPrepare);
  request.Pointer(host::kFirstArgument, nullptr);
  SendAsBuilt(kProcPrepare);
  EXPECT_TRUE(SameBytes(Line("PROCEDURE PREPARE:") + Line("CREATE PROCEDURE p AS\r\nSELECT 1") +
                            kTimed + Line("PROCEDURE PREPARE:") + Line("") + kTimed,
                        SinceMark()));
}

TEST_F(CatalogueTest, LongNamesReachTheTraceWhole) {
  std::string table(3000, 'T');
  std::string procedure(1500, 'P');
  request.TextPointer(host::kFirstArgument, table).TextPointer(kOwner, "SYS");
  SendAsBuilt(kTableInfo);
  ClearArguments();
  request.TextPointer(kObjectName, procedure);
  request.Pointer(host::kSecondArgument, request.HostList({ProcedureParameter(2, 0, 0)}));
  SendAsBuilt(kRpcExecute);
  EXPECT_TRUE(SameBytes(Line("TABLE INFORMATION: TABLE=" + table + " OWNER=SYS") + kTimed +
                            Line("EXECUTE REMOTE PROCEDURE: " + procedure) + "\r\n TYPE VCHAR " +
                            kTimed,
                        SinceMark()));
}

}  // namespace
