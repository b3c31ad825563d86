// The catalogue and object requests: one line of title and objects each,
// with the parameter lines of a remote procedure call.

#include <string.h>

#include <functional>

#include "formatter_test.h"

namespace {

// Each test lays out a request in the one block the fixture holds, sends it through the module and
// compares the bytes traced since the last mark with an expected string. The helpers here build
// the small records that the block's pointers lead to: a name, a table check, a blob length, a
// procedure parameter. Since cases of one test share the block, a loop has to clear the arguments,
// build, mark and send in that order.
class CatalogueTest : public FormatterTest {
 protected:
  // Clears every field the catalogue requests read.
  void ClearArguments() {
    // A case sets only the pointers it needs, so one left from the case before would add its text
    // to the next line. After the columns case, for instance, a kept owner would turn the bare
    // "TABLE INFORMATION:" into one with OWNER=SYS.
    for (unsigned offset :
         {BlockField::FirstArgument, BlockField::SecondArgument, BlockField::UserId,
          BlockField::ObjectName, BlockField::BlobTable, BlockField::OwnerName}) {
      request.Pointer(offset, nullptr);
    }
  }
  // A record whose first field points to `text` (0 for none).
  unsigned char* NameRecord(const char* text) {
    unsigned char* record = request.Record(ColumnRecordField::Size);
    // With null nothing is stored and the field stays as Record hands it out. That is a record
    // without a name, which differs from a request without a record: the first gives "COLUMN_INFO:
    // name=", the second "COLUMN_INFO:".
    if (text != nullptr) PutPointer(record, ColumnRecordField::Name, request.Keep(text));
    return record;
  }
  // Both names lie inside the record itself, not behind pointers, and the owner comes last, so the
  // record is sized by the owner's length plus its terminator. The table name has to fit the fixed
  // room before CheckField::OwnerName; the owner is copied second and would overwrite whatever ran
  // into its place.
  unsigned char* TableCheck(const std::string& table, const std::string& owner) {
    unsigned char* record = request.Record(CheckField::OwnerName + owner.size() + 1);
    memcpy(record + CheckField::TableName, table.c_str(), table.size() + 1);
    memcpy(record + CheckField::OwnerName, owner.c_str(), owner.size() + 1);
    return record;
  }
  unsigned char* Length(int32_t length) {
    unsigned char* record = request.Record(BlobLengthField::Size);
    PutInt(record, BlobLengthField::Length, length);
    return record;
  }
  // The two flags are 16-bit numbers of which the trace shows only zero or not zero. The cases
  // below pass 2 for byReference and -1 for isArray and still expect REFERENCE and ARRAY.
  unsigned char* ProcedureParameter(int32_t type, int16_t byReference, int16_t isArray) {
    unsigned char* parameter = request.Record(ParameterField::Size);
    PutInt(parameter, ParameterField::Type, type);
    PutInt16(parameter, ParameterField::ByReference, byReference);
    PutInt16(parameter, ParameterField::IsArray, isArray);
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
      {"columns of a table", DBI_COLUMNS_INFO,
       [&] {
         request.TextPointer(BlockField::FirstArgument, "EMP")
             .TextPointer(BlockField::OwnerName, "SYS");
       },
       "COLUMNS INFORMATION: TABLE=EMP OWNER=SYS"},
      {"table info with an owner only", DBI_TABLE_INFO,
       [&] {
         // An empty table name drops its label too, so the line goes from the title straight to
         // OWNER=SYS.
         request.TextPointer(BlockField::FirstArgument, "")
             .TextPointer(BlockField::OwnerName, "SYS");
       },
       "TABLE INFORMATION: OWNER=SYS"},
      {"table info with nothing", DBI_TABLE_INFO, [] {}, "TABLE INFORMATION:"},
      {"extended attributes", DBI_COMPLETE_TABLE_INFO,
       [&] {
         request.TextPointer(BlockField::FirstArgument, "EMP")
             .TextPointer(BlockField::OwnerName, "SYS");
       },
       "GET EXTENDED ATTRIBUTES: TABLE=EMP OWNER=SYS"},
      {"unique key", DBI_UNIQUE_KEY,
       [&] {
         request.TextPointer(BlockField::FirstArgument, "EMP")
             .TextPointer(BlockField::OwnerName, "SYS");
         // The user comes from the block's own UserId field. It is the third label of this
         // request, and the expected title starts with a blank that belongs to the text.
         request.TextPointer(BlockField::UserId, "U1");
       },
       " UNIQUE KEY CHECK: TABLE=EMP OWNER=SYS USER=U1"},
      {"unique key with a user only", DBI_UNIQUE_KEY,
       [&] { request.TextPointer(BlockField::UserId, "U1"); }, " UNIQUE KEY CHECK: USER=U1"},
      {"column info", DBI_COLUMN_INFO,
       [&] { request.Pointer(BlockField::SecondArgument, NameRecord("C1")); },
       "COLUMN_INFO: name=C1"},
      {"column info without a name", DBI_COLUMN_INFO,
       [&] { request.Pointer(BlockField::SecondArgument, NameRecord(nullptr)); },
       "COLUMN_INFO: name="},
      {"column info without its record", DBI_COLUMN_INFO, [] {}, "COLUMN_INFO:"},
      {"check table", DBI_CHECK_TABLE,
       [&] {
         // This request takes its names from two records: table and owner from the one at
         // SecondArgument, the column from the name record at FirstArgument.
         request.Pointer(BlockField::SecondArgument, TableCheck("EMP", "SYS"));
         request.Pointer(BlockField::FirstArgument, NameRecord("C1"));
       },
       "VALIDATE TABLE: TABLE=EMP OWNER=SYS COLUMN=C1"},
      {"check table with an empty table name", DBI_CHECK_TABLE,
       [&] {
         request.Pointer(BlockField::SecondArgument, TableCheck("", "SYS"));
         request.Pointer(BlockField::FirstArgument, NameRecord("C1"));
       },
       "VALIDATE TABLE: OWNER=SYS COLUMN=C1"},
      {"check table without names", DBI_CHECK_TABLE,
       [&] {
         // Both records are there but every name in them is empty, so the title stands alone. A
         // missing record is another matter: then not even the title is written, as the next test
         // shows.
         request.Pointer(BlockField::SecondArgument, TableCheck("", ""));
         request.Pointer(BlockField::FirstArgument, NameRecord(""));
       },
       "VALIDATE TABLE:"},
      {"blob read with every pointer 0", DBI_READ_BLOB, [] {}, "BLOB READ: COLUMN= TABLE= CLAUSE="},
      {"blob read", DBI_READ_BLOB,
       [&] {
         // The three blob labels are written whether or not they have a text, unlike the labels of
         // the table requests. The case before this one has every pointer 0 and still expects
         // COLUMN=, TABLE= and CLAUSE=.
         request.TextPointer(BlockField::ObjectName, "PIC")
             .TextPointer(BlockField::BlobTable, "EMP");
         request.TextPointer(BlockField::FirstArgument, "WHERE ID=1");
       },
       "BLOB READ: COLUMN=PIC TABLE=EMP CLAUSE=WHERE ID=1"},
      {"blob update", DBI_WRITE_BLOB,
       [&] {
         request.TextPointer(BlockField::ObjectName, "PIC").TextPointer(BlockField::BlobTable, "");
         request.TextPointer(BlockField::FirstArgument, "WHERE ID=1");
         // LENGTH= depends on the record being there, not on its value: -1 is written as a signed
         // number, and without the record the label is left out.
         request.Pointer(BlockField::SecondArgument, Length(2048));
       },
       "BLOB UPDATE: COLUMN=PIC TABLE= CLAUSE=WHERE ID=1 LENGTH=2048"},
      {"blob update with a negative length", DBI_WRITE_BLOB,
       [&] { request.Pointer(BlockField::SecondArgument, Length(-1)); },
       "BLOB UPDATE: COLUMN= TABLE= CLAUSE= LENGTH=-1"},
      {"blob update without its length", DBI_WRITE_BLOB, [] {},
       "BLOB UPDATE: COLUMN= TABLE= CLAUSE="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearArguments();
    c.build();
    // The mark goes after the build and right before the send, so that SinceMark returns this
    // case's bytes and none from the cases before.
    Mark();
    SendAsBuilt(c.command);
    // The unique key check is the one request here that writes a result line, and it comes after
    // the timing. The other commands end with the timing itself.
    std::string after = c.command == DBI_UNIQUE_KEY ? Line("NO, unique key not found") : "";
    EXPECT_TRUE(SameBytes(Line(c.trace) + kTimed + after, SinceMark()));
  }
}

// DBI_CHECK_TABLE needs both records before it writes a line. Each pass supplies just one of them,
// first the column's name record and then the table check, and expects nothing but the timing.
TEST_F(CatalogueTest, CheckTableWithoutEitherRecordWritesNothing) {
  for (bool hasCheckRecord : {false, true}) {
    SCOPED_TRACE(hasCheckRecord);
    ClearArguments();
    if (hasCheckRecord) {
      request.Pointer(BlockField::SecondArgument, TableCheck("EMP", "SYS"));
    } else {
      request.Pointer(BlockField::FirstArgument, NameRecord("C1"));
    }
    Mark();
    SendAsBuilt(DBI_CHECK_TABLE);
    EXPECT_TRUE(SameBytes(kTimed, SinceMark()));
  }
}

TEST_F(CatalogueTest, CheckTableReadsTheTableNameNoFurtherThanItsRoom) {
  // A table name that fills its 258 bytes runs straight into the owner.
  unsigned char* check = TableCheck("", "SYS");
  // The fill runs from the start of the record up to the owner and covers the terminator of the
  // empty table name, so the next zero byte is the one after SYS. A read that went by the
  // terminator alone would give the T's followed by SYS as the table; the expected line has
  // exactly CheckField::OwnerName T's.
  memset(check, 'T', CheckField::OwnerName);
  request.Pointer(BlockField::SecondArgument, check);
  request.Pointer(BlockField::FirstArgument, NameRecord("C1"));
  SendAsBuilt(DBI_CHECK_TABLE);
  EXPECT_TRUE(SameBytes(Line("VALIDATE TABLE: TABLE=" + std::string(CheckField::OwnerName, 'T') +
                             " OWNER=SYS COLUMN=C1") +
                            kTimed,
                        SinceMark()));
}

TEST_F(CatalogueTest, TheLengthReadIsAppendedAfterTheBlobReadLine) {
  unsigned char* length = Length(4096);
  // The answer is tied to DBI_READ_BLOB and makes the driver put the address of the length record
  // into the result slot. It has to be queued before the request is sent, because the driver uses
  // it while handling that request.
  DriverAnswer answer = {};
  answer.command = DBI_READ_BLOB;
  answer.skipDataSet = 1;
  answer.setResultSlot = 1;
  // The slot is 32 bits wide, so the address is narrowed to fit. It stays a usable pointer only
  // where addresses themselves fit in 32 bits.
  answer.resultSlot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(length));
  SampleDriverQueueAnswer(&answer);
  Send(request, DBI_READ_BLOB);
  // The length is known only once the driver has returned, so it comes after the timing, with no
  // line prefix of its own. A blob update has its length beforehand and writes it within the
  // request line.
  EXPECT_TRUE(
      SameBytes(Line("BLOB READ: COLUMN= TABLE= CLAUSE=") + kTimed + " LENGTH=4096", SinceMark()));
}

TEST_F(CatalogueTest, ARemoteProcedureCallHasALinePerParameter) {
  struct Case {
    const char* name;
    const char* procedure;
    // The records are made while the table of cases is initialised, before the loop runs, so
    // request has to keep them through all the cases.
    std::vector<void*> parameters;
    // A count of -1 stands for all the elements given, while 0 makes a list that claims to be
    // empty although it holds an element. The P3 case uses that to show that the walk goes by the
    // count and writes no parameter line.
    int32_t count;
    std::string trace;
  } cases[] = {
      {"one plain LONG",
       "P1",
       {ProcedureParameter(5, 0, 0)},
       -1,
       Line("EXECUTE REMOTE PROCEDURE: P1") + "\r\n TYPE LONG "},
      {"every kind",
       "P2",
       {ProcedureParameter(5, 1, 1), ProcedureParameter(1, 0, 0), ProcedureParameter(7, 2, 0),
        ProcedureParameter(4, 0, -1), ProcedureParameter(99, 0, 0)},
       -1,
       Line("EXECUTE REMOTE PROCEDURE: P2") + "\r\n ARRAY TYPE LONG REFERENCE " +
           "\r\n TYPE CHAR " + "\r\n TYPE DATE REFERENCE " + "\r\n ARRAY TYPE DECIMAL " +
           "\r\n TYPE ???? "},
      {"an empty list",
       "P3",
       {ProcedureParameter(5, 0, 0)},
       0,
       Line("EXECUTE REMOTE PROCEDURE: P3")},
      {"an empty name", "", {}, -1, Line("EXECUTE REMOTE PROCEDURE: ")},
      {"no name", nullptr, {}, -1, Line("EXECUTE REMOTE PROCEDURE:")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearArguments();
    // A null name is left as ClearArguments set it. The two outcomes differ by one blank: an empty
    // name gives "PROCEDURE: " and a null one "PROCEDURE:".
    if (c.procedure != nullptr) request.TextPointer(BlockField::ObjectName, c.procedure);
    request.Pointer(BlockField::SecondArgument, request.HostList(c.parameters, c.count));
    Mark();
    SendAsBuilt(DBI_RPC_EXECUTE);
    // Parameter lines are not built with Line, because they carry no prefix. Each starts with its
    // own line break and ends in a blank, as in "\r\n TYPE LONG ", and the timing follows the last
    // one.
    EXPECT_TRUE(SameBytes(c.trace + kTimed, SinceMark()));
  }
}

TEST_F(CatalogueTest, TheParameterWalkLeavesTheCursorWhereItStopsAndTheDriverSeesTheRest) {
  unsigned char* a = ProcedureParameter(5, 0, 0);
  unsigned char* b = ProcedureParameter(1, 1, 0);
  struct Case {
    const char* name;
    std::vector<void*> elements;
    // Index of the node at which the cursor is left, or -1 when the walk ran to the end and the
    // cursor is 0.
    int stopNode;
    std::string lines;
  } cases[] = {
      {"to the end", {a, b}, -1, "\r\n TYPE LONG \r\n TYPE CHAR REFERENCE "},
      {"a node without its element", {a, nullptr, b}, 1, "\r\n TYPE LONG "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearArguments();
    request.TextPointer(BlockField::ObjectName, "P");
    unsigned char* list = request.HostList(c.elements);
    // The command is set before the block is copied, so that the copy already equals what the
    // driver should receive.
    request.Pointer(BlockField::SecondArgument, list).Command(DBI_RPC_EXECUTE);
    HostSnapshot snapshot;
    // The cursor cannot be part of what TakeList compares: in the second case the walk moves it to
    // node 1 and Unchanged must still hold.
    snapshot.TakeList(list);
    snapshot.Take(a, ParameterField::Size);
    snapshot.Take(b, ParameterField::Size);
    std::vector<unsigned char> built(request.Block(), request.Block() + BlockField::Recorded);
    Mark();
    SendAsBuilt(DBI_RPC_EXECUTE);
    EXPECT_TRUE(SameBytes(Line("EXECUTE REMOTE PROCEDURE: P") + c.lines + kTimed, SinceMark()));
    // The walk stops at the first node whose element is 0. For {a, nullptr, b} that is node 1, so
    // only LONG is written and b is never reached. The driver still gets the list with all three
    // nodes.
    EXPECT_EQ(c.stopNode < 0 ? nullptr : ListNode(list, c.stopNode), ListCursor(list));
    EXPECT_TRUE(snapshot.Unchanged());
    std::vector<unsigned char> seen(BlockField::Recorded);
    // The newest request has index count - 1. The assertion stops the test here if it cannot be
    // read, since seen would then hold only zeros.
    ASSERT_TRUE(
        SampleDriverGetRequest(SampleDriverRequestCount() - 1, seen.data(), BlockField::Recorded));
    EXPECT_EQ(built, seen);
  }
}

// The procedure text goes through Line as one piece, so the line break inside it gets no second
// prefix. A null text still produces its line, an empty one. Both sends are compared together,
// which also fixes their order.
TEST_F(CatalogueTest, AProcedurePrepareWritesItsTextOnALineOfItsOwn) {
  request.TextPointer(BlockField::FirstArgument, "CREATE PROCEDURE p AS\r\nSELECT 1");
  SendAsBuilt(DBI_PROC_PREPARE);
  request.Pointer(BlockField::FirstArgument, nullptr);
  SendAsBuilt(DBI_PROC_PREPARE);
  EXPECT_TRUE(SameBytes(Line("PROCEDURE PREPARE:") + Line("CREATE PROCEDURE p AS\r\nSELECT 1") +
                            kTimed + Line("PROCEDURE PREPARE:") + Line("") + kTimed,
                        SinceMark()));
}

TEST_F(CatalogueTest, LongNamesReachTheTraceWhole) {
  std::string table(3000, 'T');
  std::string procedure(1500, 'P');
  request.TextPointer(BlockField::FirstArgument, table).TextPointer(BlockField::OwnerName, "SYS");
  SendAsBuilt(DBI_TABLE_INFO);
  // Drops the table and owner of the first request, so that the procedure call is built from its
  // own arguments alone.
  ClearArguments();
  request.TextPointer(BlockField::ObjectName, procedure);
  request.Pointer(BlockField::SecondArgument, request.HostList({ProcedureParameter(2, 0, 0)}));
  SendAsBuilt(DBI_RPC_EXECUTE);
  EXPECT_TRUE(SameBytes(Line("TABLE INFORMATION: TABLE=" + table + " OWNER=SYS") + kTimed +
                            Line("EXECUTE REMOTE PROCEDURE: " + procedure) + "\r\n TYPE VCHAR " +
                            kTimed,
                        SinceMark()));
}

}  // namespace
