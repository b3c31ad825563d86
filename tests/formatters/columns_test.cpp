// Host type names and the columns described after DBI_DESCRIBE and
// DBI_SELBIND.

#include "formatter_test.h"

namespace {

// Covers the two ways columns reach the trace: the entries of the select buffer, and the column
// list that is walked after the driver has returned successfully. The helpers fill column records
// and hang them into the block as a host list; each test then compares the traced bytes, and some
// also check the list's cursor and the host's memory. What a column line holds depends on the
// LEVEL setting, so tests that change it reconnect before sending.
class ColumnsTest : public FormatterTest {
 protected:
  // A column with every number of the five-number piece set.
  unsigned char* NumberedColumn(const char* name, int32_t hostType, int32_t length,
                                uint32_t dbmsType, uint32_t further, uint32_t precision,
                                uint32_t scale) {
    // Column sets name, host type and length, and the four further numbers are added here. The
    // host type doubles as the fifth number, written as qxt. The casts keep the bits, so
    // 4294967295 is stored as -1 and must still be traced as 4294967295.
    unsigned char* column = Column(name, hostType, length);
    PutInt(column, ColumnField::DbmsType, static_cast<int32_t>(dbmsType));
    PutInt(column, ColumnField::ColumnNumber, static_cast<int32_t>(further));
    PutInt(column, ColumnField::Precision, static_cast<int32_t>(precision));
    PutInt(column, ColumnField::Scale, static_cast<int32_t>(scale));
    return column;
  }
  void Describe(const std::vector<void*>& columns, int32_t count = -1) {
    request.Pointer(BlockField::ColumnList, request.HostList(columns, count));
  }
};

TEST_F(ColumnsTest, TypeNamesOfEveryCode) {
  const char* names[] = {"????",  "????",       "CHAR", "VCHAR",    "FLOAT", "DECIMAL", "LONG",
                         "INT",   "DATE",       "TIME", "DATETIME", "????",  "TINYINT", "????",
                         "????",  "LONGSTRING", "BLOB", "BIT",      "MONEY", "????",    "UINT",
                         "ULONG", "FLOAT4",     "LONG", "????",     "????",  "????"};
  const int32_t codes[] = {-1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,       12,
                           13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 30, INT32_MIN};
  const int count = sizeof codes / sizeof codes[0];
  unsigned char* entries = SelectBuffer(count);
  std::string expected = Line("BIND SELECT OUTPUT BUFFER (Corvane):") + kTimed +
                         Line(std::to_string(count) + " Bind Columns");
  for (int i = 0; i < count; ++i) {
    PutInt(entries + SelectEntryField::Size * i, SelectEntryField::Type, codes[i]);
    // The length is the entry's own index, which makes each line unique. An entry read from the
    // wrong place would show even where neighbouring names are the same, as with codes 12 and 13.
    PutInt(entries + SelectEntryField::Size * i, SelectEntryField::Length, i);
    expected += Line(std::string(names[i]) + " Length=" + std::to_string(i));
  }
  SendAsBuilt(DBI_BIND_SELECT_BUFFER);
  EXPECT_TRUE(SameBytes(expected, SinceMark()));
}

TEST_F(ColumnsTest, EachColumnIsOneLineOfItsPieces) {
  unsigned char* id = NumberedColumn("ID", 5, 4, 4, 0, 10, 0);
  PutInt(id, ColumnField::ObjectId, 7);
  PutPointer(id, ColumnField::TypeText, request.Keep("integer"));
  // A column without a name, null or empty, loses the whole name piece, but the next piece keeps
  // its leading comma, so its line begins with ",len=10".
  unsigned char* unnamed = NumberedColumn(nullptr, 1, 10, 1, 2, 0, 0);
  unsigned char* empty = NumberedColumn("", 22, -1, 4294967295u, 4294967295u, 4294967295u, 7);
  // A negative object id is written like any other. The columns for which none is stored have no
  // objid piece at all.
  PutInt(empty, ColumnField::ObjectId, -3);
  PutPointer(empty, ColumnField::TypeText, request.Keep(""));
  unsigned char* unknown = NumberedColumn("X", 0, 0, 0, 0, 0, 0);
  unsigned char* beyond = NumberedColumn("Y", 30, 0, 0, 0, 0, 0);
  Describe({id, unnamed, empty, unknown, beyond});
  SendAsBuilt(DBI_DESCRIBE);
  EXPECT_TRUE(SameBytes(
      Line("DESCRIBE:") + kTimed +
          Line("name=ID,objid=7,dsntype=integer,len=4,type=LONG,qxt=5,dbt=4,ct=0,prec=10,scale=0") +
          Line(",len=10,type=CHAR,qxt=1,dbt=1,ct=2,prec=0,scale=0") +
          Line(",objid=-3,len=-1,type=LONG,qxt=22,dbt=4294967295,ct=4294967295,prec=4294967295,"
               "scale=7") +
          Line("name=X,len=0,type=????,qxt=0,dbt=0,ct=0,prec=0,scale=0") +
          Line("name=Y,len=0,type=????,qxt=30,dbt=0,ct=0,prec=0,scale=0"),
      SinceMark()));
}

TEST_F(ColumnsTest, TheFiveNumbersFollowBitOneOfTheLevel) {
  struct Case {
    int level;
    const char* line;
  } cases[] = {
      {1, "name=ID,objid=7,len=4,type=LONG"},
      {2, "name=ID,objid=7,len=4,type=LONG,qxt=5,dbt=3,ct=0,prec=9,scale=2"},
      {3, "name=ID,objid=7,len=4,type=LONG,qxt=5,dbt=3,ct=0,prec=9,scale=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The level has to be set before Reconnect, so that the new connection works under it.
    ModuleHooks::SetProfileInt("LEVEL", c.level);
    Reconnect();
    unsigned char* id = NumberedColumn("ID", 5, 4, 3, 0, 9, 2);
    PutInt(id, ColumnField::ObjectId, 7);
    Describe({id});
    for (int32_t command : {DBI_DESCRIBE, DBI_SELBIND}) {
      Mark();
      SendAsBuilt(command);
      std::string title =
          command == DBI_DESCRIBE ? "DESCRIBE:" : "BIND SELECT OUTPUT BUFFER (Gridlet):";
      // Bit 2 of the level also decides whether DBI_SELBIND has a title and timing. At level 1 its
      // trace is the column line alone; at 2 and 3 the title and timing come first. DBI_DESCRIBE
      // has both at every level tried here.
      std::string pre = command == DBI_SELBIND && (c.level & 2) == 0 ? "" : Line(title);
      EXPECT_TRUE(SameBytes(pre + (pre.empty() ? "" : kTimed) + Line(c.line), SinceMark()));
    }
  }
}

TEST_F(ColumnsTest, NothingIsWrittenWithoutSuccessOrColumns) {
  unsigned char* id = Column("ID", 5);
  struct Case {
    const char* name;
    int32_t returnCode;
    bool hasList;
    int32_t count;
    std::string trace;
  } cases[] = {
      {"driver error", 3, true, 1, Line("DESCRIBE:") + kTimed + ErrorLines(3)},
      {"no list", 0, false, 0, Line("DESCRIBE:") + kTimed},
      {"count 0", 0, true, 0, Line("DESCRIBE:") + kTimed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char* list = c.hasList ? request.HostList({id}, c.count) : nullptr;
    request.Pointer(BlockField::ColumnList, list);
    Mark();
    SendAsBuilt(DBI_DESCRIBE, c.returnCode);
    EXPECT_TRUE(SameBytes(c.trace, SinceMark()));
    if (list != nullptr) {
      EXPECT_EQ(nullptr, ListCursor(list)) << "the list was not walked";
    }
  }
}

TEST_F(ColumnsTest, TheWalkLeavesTheCursorWhereItStopsAndChangesNothingElse) {
  unsigned char* a = Column("A", 1);
  unsigned char* b = Column("B", 1);
  struct Case {
    const char* name;
    std::vector<void*> elements;
    int stopNode;  // the node the cursor is left at; -1 for 0
    std::string lines;
  } cases[] = {
      {"to the end", {a, b}, -1, Line("name=A,len=4,type=CHAR") + Line("name=B,len=4,type=CHAR")},
      {"a node without its element", {a, nullptr, b}, 1, Line("name=A,len=4,type=CHAR")},
      {"first element 0", {nullptr, a}, 0, ""},
  };
  // Level 1 keeps the five numbers out and the expected lines short.
  ModuleHooks::SetProfileInt("LEVEL", 1);
  Reconnect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char* list = request.HostList(c.elements);
    request.Pointer(BlockField::ColumnList, list).Command(DBI_DESCRIBE);
    HostSnapshot snapshot;
    snapshot.TakeList(list);
    snapshot.Take(a, ColumnField::Size);
    snapshot.Take(b, ColumnField::Size);
    // Only the bytes before the context slot are compared, since the slot itself may change during
    // the send.
    snapshot.Take(request.Block(), BlockField::ContextSlot);
    Mark();
    SendAsBuilt(DBI_DESCRIBE);
    EXPECT_TRUE(SameBytes(Line("DESCRIBE:") + kTimed + c.lines, SinceMark()));
    // With {nullptr, a} the walk stops on node 0 at once: no column line is written, although a
    // valid column follows.
    EXPECT_EQ(c.stopNode < 0 ? nullptr : ListNode(list, c.stopNode), ListCursor(list));
    EXPECT_TRUE(snapshot.Unchanged());
  }
}

TEST_F(ColumnsTest, LongNamesReachTheTraceWhole) {
  std::string name(2500, 'N');
  std::string typeText(1100, 't');
  // The name of 2500 and the type text of 1100 characters share one line, so both the pieces and
  // their sum are long. Neither may be cut, and the pieces after them must still follow.
  unsigned char* column = Column(name.c_str(), 2, 30);
  PutPointer(column, ColumnField::TypeText, request.Keep(typeText));
  Describe({column});
  SendAsBuilt(DBI_DESCRIBE);
  EXPECT_TRUE(SameBytes(Line("DESCRIBE:") + kTimed +
                            Line("name=" + name + ",dsntype=" + typeText +
                                 ",len=30,type=VCHAR,qxt=2,dbt=0,ct=0,"
                                 "prec=0,scale=0"),
                        SinceMark()));
}

}  // namespace
