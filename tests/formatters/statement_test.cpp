// Statement texts, bind values and the select buffer.

#include <string.h>

#include "formatter_test.h"

namespace {

// Builds the two arguments these requests read: the statement text in the first and the list of
// bind parameters in the second. A prepare with bind variables uses both at once.
class StatementTest : public FormatterTest {
 protected:
  const void* Double(double value) {
    unsigned char* record = request.Record(sizeof value);
    // Copies the bytes of the double, so the record needs no particular alignment for it.
    memcpy(record, &value, sizeof value);
    return record;
  }
  const void* Decimal(const char* text) {
    unsigned char* record = request.Record(16);
    EXPECT_EQ(1, QxvmStubMakeDecimal(record, text)) << text;
    return record;
  }
  void BindList(const std::vector<void*>& parameters, int32_t count = -1) {
    request.Pointer(BlockField::SecondArgument, request.HostList(parameters, count));
  }
};

TEST_F(StatementTest, TheStatementStandsOnItsOwnLineUnderTheTitle) {
  // Several commands share a title: 21 and 76 are both PREPARE, 224 and 243 both PREPARE WITH BIND
  // VARIABLES. Commands are given as numbers here, so the trace is tied to the code a host sends.
  struct Case {
    int32_t command;
    const char* title;
  } cases[] = {
      {2, "COMPILE"},
      {21, "PREPARE"},
      {76, "PREPARE"},
      {88, "EXECUTE"},
      {224, "PREPARE WITH BIND VARIABLES"},
      {243, "PREPARE WITH BIND VARIABLES"},
  };
  // The line break, the tab and the "%s" must come out byte for byte. The continuation gets no
  // prefix of its own, and the text must not be taken as a format.
  const std::string statement = "SELECT a,\r\n\tb FROM t WHERE c = '%s'";
  request.TextPointer(BlockField::FirstArgument, statement);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Mark();
    SendAsBuilt(c.command);
    EXPECT_TRUE(
        SameBytes(Line(std::string(c.title) + ":") + Line(statement) + kTimed, SinceMark()));
  }
}

TEST_F(StatementTest, AMissingStatementLeavesItsLineEmptyAndALongOneGoesOutWhole) {
  // A null statement still gets its own prefixed line, so the layout of title, statement and
  // timing stays the same.
  request.Pointer(BlockField::FirstArgument, nullptr);
  SendAsBuilt(DBI_PREPARE);
  std::string statement = "SELECT " + std::string(5000, 'c') + " FROM t";
  request.TextPointer(BlockField::FirstArgument, statement);
  // There is no mark between the two requests, so one comparison covers both and would also catch
  // stray bytes between them.
  SendAsBuilt(DBI_PREPARE);
  EXPECT_TRUE(
      SameBytes(Line("PREPARE:") + Line("") + kTimed + Line("PREPARE:") + Line(statement) + kTimed,
                SinceMark()));
}

TEST_F(StatementTest, PrepareWithParametersIsFollowedByItsBindValuesWhenBindingsAreShown) {
  for (int showBindings : {1, 0}) {
    SCOPED_TRACE(showBindings);
    ModuleHooks::SetProfileInt("ShowBindings", showBindings);
    // ShowBindings is read when the connection opens, so each value needs a new one. Reconnect
    // also marks, which keeps the lines of the shutdown and connect out of the comparison.
    Reconnect();
    request.TextPointer(BlockField::FirstArgument, "INSERT INTO t VALUES (:a, :b)");
    BindList({BindParameter(2, 10, "a", request.Keep("abc")), BindParameter(5, 4, "b", nullptr)});
    SendAsBuilt(DBI_PREPARE_WITHPARM);
    // The bind values belong to the request, so they stand before the timing. With the setting at
    // 0 they vanish altogether and the statement's line is followed directly by the timing.
    std::string bindLines =
        showBindings ? Line("VCHAR Length=10 ID=a *abc*") + Line("LONG Length=4 ID=b ") : "";
    EXPECT_TRUE(SameBytes(Line("PREPARE WITH BIND VARIABLES:") +
                              Line("INSERT INTO t VALUES (:a, :b)") + bindLines + kTimed,
                          SinceMark()));
  }
}

TEST_F(StatementTest, EachBindValueInTheFormOfItsType) {
  // Types 2, 3 and 4 show their value between asterisks; 1, 5, 7 and the unknown 99 end after the
  // identifier and a blank. The negative indicators here, -1 and -7, both give (NULL), whereas a
  // fetched column with -3 still shows its value. A FLOAT or DECIMAL without a value leaves "**".
  struct Case {
    void* parameter;
    const char* line;
  } cases[] = {
      {BindParameter(2, 10, "P1", request.Keep("abc")), "VCHAR Length=10 ID=P1 *abc*"},
      {BindParameter(2, 0, "P2", request.Keep("")), "VCHAR Length=0 ID=P2 **"},
      {BindParameter(2, 10, "P3", request.Keep("abc"), -1), "VCHAR Length=10 ID=P3 (NULL)"},
      {BindParameter(4, 16, "P4", Decimal("1.5"), -7), "DECIMAL Length=16 ID=P4 (NULL)"},
      {BindParameter(3, 8, "P5", Double(2.5)), "FLOAT Length=8 ID=P5 *2.5*"},
      {BindParameter(3, 8, "P6", Double(-0.125)), "FLOAT Length=8 ID=P6 *-0.125*"},
      {BindParameter(4, 16, "P7", Decimal("-12.50")), "DECIMAL Length=16 ID=P7 *-12.50*"},
      {BindParameter(4, 16, "P8", Decimal("12345678901234567890123456789")),
       "DECIMAL Length=16 ID=P8 *12345678901234567890123456789*"},
      {BindParameter(1, 5, "P9", request.Keep("abcde")), "CHAR Length=5 ID=P9 "},
      {BindParameter(5, 4, "P10", Double(1)), "LONG Length=4 ID=P10 "},
      {BindParameter(7, 10, "P11", Double(1)), "DATE Length=10 ID=P11 "},
      {BindParameter(99, -1, "", Double(1)), "???? Length=-1 ID= "},
      {BindParameter(3, 8, "P13", nullptr), "FLOAT Length=8 ID=P13 **"},
      {BindParameter(4, 16, "P14", nullptr), "DECIMAL Length=16 ID=P14 **"},
  };
  std::vector<void*> parameters;
  std::string expected;
  for (const Case& c : cases) {
    parameters.push_back(c.parameter);
    // Grows in step with the list, so all the cases go out in one request and their order is
    // checked as well.
    expected += Line(c.line);
  }
  BindList(parameters);
  // This command writes no title: its bind lines come first and the timing follows them.
  SendAsBuilt(DBI_BIND_FOR_INPUT_PARMS);
  EXPECT_TRUE(SameBytes(expected + kTimed, SinceMark()));
}

TEST_F(StatementTest, ADecimalWhoseTextComesBackEmptyLeavesTwoAsterisks) {
  // The FLOAT is here because its text comes from the same decimal conversion: with the stub's
  // text replaced, the value 7 also shows as "**".
  BindList({BindParameter(4, 16, "D", Decimal("7")), BindParameter(3, 8, "F", Double(7))});
  QxvmStubSetDecimalText("");
  SendAsBuilt(DBI_BIND_FOR_INPUT_PARMS);
  QxvmStubSetDecimalText(nullptr);
  EXPECT_TRUE(SameBytes(Line("DECIMAL Length=16 ID=D **") + Line("FLOAT Length=8 ID=F **") + kTimed,
                        SinceMark()));
}

TEST_F(StatementTest, LongIdentifiersAndTextsReachTheTraceWhole) {
  std::string identifier151(151, 'i');
  std::string identifier(2000, 'j');
  std::string value(1500, 'v');
  std::string decimalText(79, '9');
  // Each parameter stretches a different part of a bind line: the first its identifier and value,
  // the second its identifier alone, the third the converted decimal text.
  BindList({BindParameter(2, 1500, identifier151, request.Keep(value)),
            BindParameter(5, 4, identifier, nullptr), BindParameter(4, 16, "D", Decimal("1"))});
  QxvmStubSetDecimalText(decimalText.c_str());
  SendAsBuilt(DBI_BIND_FOR_INPUT_PARMS);
  // Ends the override, which would otherwise apply to the decimals and floats traced after it.
  QxvmStubSetDecimalText(nullptr);
  EXPECT_TRUE(SameBytes(Line("VCHAR Length=1500 ID=" + identifier151 + " *" + value + "*") +
                            Line("LONG Length=4 ID=" + identifier + " ") +
                            Line("DECIMAL Length=16 ID=D *" + decimalText + "*") + kTimed,
                        SinceMark()));
}

TEST_F(StatementTest, BindValuesNeedAListWithElements) {
  unsigned char* parameter = BindParameter(5, 4, "P", nullptr);
  // The second list really holds a parameter but has a count of 0, and nothing is traced. The
  // count matters here, unlike in the walk over fetched columns, which ignores it.
  struct Case {
    const char* name;
    unsigned char* list;
  } cases[] = {
      {"no list", nullptr},
      {"count 0", request.HostList({parameter}, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    request.Pointer(BlockField::SecondArgument, c.list);
    Mark();
    SendAsBuilt(DBI_BIND_FOR_INPUT_PARMS);
    // Nothing before the request: the timing ends the line written before.
    EXPECT_TRUE(SameBytes(kTimed, SinceMark()));
  }
}

TEST_F(StatementTest, TheBindWalkLeavesTheCursorWhereItStopsAndTheDriverSeesTheRest) {
  unsigned char* a = BindParameter(2, 3, "A", request.Keep("abc"));
  unsigned char* b = BindParameter(3, 8, "B", Double(1.25));
  struct Case {
    const char* name;
    std::vector<void*> elements;
    // Index of the node the cursor must rest on, or -1 for a null cursor after a full walk. In the
    // second case the walk ends at node 1, so B gets no line.
    int stopNode;
    std::string lines;
  } cases[] = {
      {"to the end",
       {a, b},
       -1,
       Line("VCHAR Length=3 ID=A *abc*") + Line("FLOAT Length=8 ID=B *1.25*")},
      {"a node without its element", {a, nullptr, b}, 1, Line("VCHAR Length=3 ID=A *abc*")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char* list = request.HostList(c.elements);
    // Set before the block is copied into `built`, because the driver sees the block with the
    // command in it and the two copies are compared whole.
    request.Pointer(BlockField::SecondArgument, list).Command(DBI_BIND_FOR_INPUT_PARMS);
    HostSnapshot snapshot;
    snapshot.TakeList(list);
    // Covers the fixed fields and the identifier, which is one letter and its NUL. The values are
    // copied separately: 4 bytes for "abc" with its NUL, 8 for the double.
    snapshot.Take(a, BindField::Identifier + 2);
    snapshot.Take(b, BindField::Identifier + 2);
    snapshot.Take(GetPointer(a, BindField::Value), 4);
    snapshot.Take(GetPointer(b, BindField::Value), 8);
    std::vector<unsigned char> built(request.Block(), request.Block() + BlockField::Recorded);
    Mark();
    SendAsBuilt(DBI_BIND_FOR_INPUT_PARMS);
    EXPECT_TRUE(SameBytes(c.lines + kTimed, SinceMark()));
    // The cursor is set before the request is forwarded.
    EXPECT_EQ(c.stopNode < 0 ? nullptr : ListNode(list, c.stopNode), ListCursor(list));
    EXPECT_TRUE(snapshot.Unchanged());
    std::vector<unsigned char> seen(BlockField::Recorded);
    // Fetches the driver's own record of the latest request, whose index is the count less one. A
    // failure stops the test, as `seen` would then hold nothing worth comparing.
    ASSERT_TRUE(
        SampleDriverGetRequest(SampleDriverRequestCount() - 1, seen.data(), BlockField::Recorded));
    // The walk moves a cursor inside the list, not in the block, so the block reaches the driver
    // with the same bytes it was built with.
    EXPECT_EQ(built, seen);
  }
}

TEST_F(StatementTest, TheSelectBufferIsACountLineAndALinePerEntry) {
  struct Case {
    int32_t command;
    const char* title;
    // With 12 the error lines come between the timing and the count line, and the entries still
    // follow.
    int32_t returnCode;
  } cases[] = {
      {DBI_GET_SELECT_INFO, "DESCRIBE SELECT", 0},
      {DBI_BIND_SELECT_BUFFER, "BIND SELECT OUTPUT BUFFER (Corvane)", 0},
      {DBI_BIND_SELECT_BUFFER, "BIND SELECT OUTPUT BUFFER (Corvane)", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    unsigned char* entries = SelectBuffer(3);
    PutInt(entries, SelectEntryField::Type, 2);
    PutInt(entries, SelectEntryField::Length, 20);
    PutInt(entries + SelectEntryField::Size, SelectEntryField::Type, 5);
    PutInt(entries + SelectEntryField::Size, SelectEntryField::Length, 4);
    PutInt(entries + 2 * SelectEntryField::Size, SelectEntryField::Type, 77);
    PutInt(entries + 2 * SelectEntryField::Size, SelectEntryField::Length, -1);
    Mark();
    SendAsBuilt(c.command, c.returnCode);
    // Traced whatever the driver answered.
    EXPECT_TRUE(SameBytes(Line(std::string(c.title) + ":") + kTimed +
                              (c.returnCode ? ErrorLines(c.returnCode) : "") +
                              Line("3 Bind Columns") + Line("VCHAR Length=20") +
                              Line("LONG Length=4") + Line("???? Length=-1"),
                          SinceMark()));
  }
}

TEST_F(StatementTest, ASelectBufferWithoutEntriesIsTheCountLineAlone) {
  // The count line repeats the block's number even where no entry can follow: "-2 Bind Columns"
  // for a negative count, and "2 Bind Columns" when the buffer is missing.
  struct Case {
    const char* name;
    int32_t count;
    bool hasEntries;
  } cases[] = {{"count 0", 0, true}, {"negative count", -2, true}, {"no entries", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectBuffer(c.count);
    // Takes the buffer away but leaves the count at 2, so the pointer has to be checked apart from
    // the count.
    if (!c.hasEntries) request.Pointer(BlockField::SelectBuffer, nullptr);
    Mark();
    SendAsBuilt(DBI_BIND_SELECT_BUFFER);
    EXPECT_TRUE(SameBytes(Line("BIND SELECT OUTPUT BUFFER (Corvane):") + kTimed +
                              Line(std::to_string(c.count) + " Bind Columns"),
                          SinceMark()));
  }
}

}  // namespace
