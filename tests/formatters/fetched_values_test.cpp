// The rows fetched with DBI_FETCHNEXT and DBI_RTFETCHNEXT.

#include <string.h>

#include "formatter_test.h"

namespace {

// A column whose indicator is -1 is traced as NULL and one with -2 as BAD CONVERSION, whether or
// not it has a value. The tests expect other indicators, such as 0 and -3, to leave the value
// shown.
const int32_t kNullIndicator = -1, kBadConversion = -2;

// Lays out values as the raw bytes a host would supply. The bytes sit in records taken from the
// request, not in locals, so a pointer returned by a helper can be hung on a column and read when
// the request is sent later.
class FetchedValuesTest : public FormatterTest {
 protected:
  const void* Int32(int32_t value) {
    unsigned char* record = request.Record(4);
    PutInt(record, 0, value);
    return record;
  }
  const void* Int16(int16_t value) {
    unsigned char* record = request.Record(2);
    PutInt16(record, 0, value);
    return record;
  }
  const void* Decimal(const char* text) {
    unsigned char* record = request.Record(16);
    // A text the stub cannot turn into a decimal fails the test here and is named in the message,
    // so that it is not mistaken for a wrong trace further on.
    EXPECT_EQ(1, QxvmStubMakeDecimal(record, text)) << text;
    return record;
  }
  // The year is an offset from 1900 and the month counts from 0: (104, 2, 12, ...) is traced as
  // 03-12-2004. Nothing is range-checked, so a test can lay out impossible dates too.
  const void* DateTime(int16_t yearsSince1900, uint8_t month, uint8_t day, uint8_t hour,
                       uint8_t minute, uint8_t second, uint32_t microseconds) {
    unsigned char* record = request.Record(12);
    // The cast keeps the 32 bits as they are: 4294967295 is stored as -1 and is expected in the
    // trace as 4294967295 again.
    PutInt(record, DateTimeField::Microseconds, static_cast<int32_t>(microseconds));
    PutInt16(record, DateTimeField::Year, yearsSince1900);
    record[DateTimeField::Month] = month;
    record[DateTimeField::Day] = day;
    record[DateTimeField::Hour] = hour;
    record[DateTimeField::Minute] = minute;
    record[DateTimeField::Second] = second;
    return record;
  }
  const int32_t* Indicator(int32_t value) { return static_cast<const int32_t*>(Int32(value)); }
  // The title is written before the driver is called; the timing then ends that line, and the row
  // follows on a line of its own. `columns` holds the tab, label, "=" and value of each column.
  std::string FetchedRow(const std::string& columns) {
    return Line("FETCH NEXT:") + kTimed + Line(columns);
  }
};

TEST_F(FetchedValuesTest, EachValueInTheFormOfItsType) {
  // Integers are expected as signed whatever the type says: type 19 holding 65535 shows -1, and so
  // does type 20 holding 4294967295. Date parts are printed as stored, without wrapping: in the
  // widest case month 255 becomes 256 and year 32767 becomes 1900 + 32767 = 34667.
  struct Case {
    const char* name;
    int32_t type;
    const void* value;
    // A null pointer means that the column has no indicator, and the value is then shown as it is.
    const int32_t* indicator;
    // What follows "C=" in the row. It is empty for types whose values are not written, such as 3
    // or 15, and for a column that has neither a value nor an indicator.
    const char* shown;
  } cases[] = {
      {"CHAR", 1, request.Keep("abc"), nullptr, "abc"},
      {"VCHAR", 2, request.Keep("x\ty"), Indicator(0), "x\ty"},
      {"LONGSTRING", 14, request.Keep("long text"), nullptr, "long text"},
      {"DECIMAL", 4, Decimal("-12.50"), nullptr, "-12.50"},
      {"LONG", 5, Int32(7), nullptr, "7"},
      {"LONG minimum", 5, Int32(INT32_MIN), nullptr, "-2147483648"},
      {"LONG with indicator -3", 5, Int32(-9), Indicator(-3), "-9"},
      {"ULONG 4294967295", 20, Int32(-1), nullptr, "-1"},
      {"LONG code 22", 22, Int32(123456), nullptr, "123456"},
      {"INT -5", 6, Int16(-5), nullptr, "-5"},
      {"UINT 65535", 19, Int16(-1), nullptr, "-1"},
      {"UINT 32768", 19, Int16(INT16_MIN), nullptr, "-32768"},
      {"DATE 1 January 2000", 7, DateTime(100, 0, 1, 0, 0, 0, 0), nullptr,
       "01-01-2000 00:00:00:000000"},
      {"DATETIME", 9, DateTime(104, 2, 12, 15, 4, 5, 250), nullptr, "03-12-2004 15:04:05:000250"},
      {"TIME with every field", 8, DateTime(-1900, 11, 31, 23, 59, 59, 999999), nullptr,
       "12-31-0000 23:59:59:999999"},
      {"widest date-time", 9, DateTime(INT16_MAX, 255, 255, 255, 255, 255, 4294967295u), nullptr,
       "256-255-34667 255:255:255:4294967295"},
      {"NULL", 5, Int32(7), Indicator(kNullIndicator), "NULL"},
      {"NULL without a value", 2, nullptr, Indicator(kNullIndicator), "NULL"},
      {"BAD CONVERSION", 9, nullptr, Indicator(kBadConversion), "BAD CONVERSION"},
      {"FLOAT", 3, Int32(1), nullptr, ""},
      {"BLOB", 15, Int32(1), nullptr, ""},
      {"BIT", 16, Int32(1), nullptr, ""},
      {"MONEY", 17, Int32(1), nullptr, ""},
      {"FLOAT4", 21, Int32(1), nullptr, ""},
      {"code 0", 0, Int32(1), nullptr, ""},
      {"code 30", 30, Int32(1), nullptr, ""},
      {"LONG without a value", 5, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char* column = Column("C", c.type);
    SetValue(column, c.value, c.indicator);
    request.Pointer(BlockField::ColumnList, request.HostList({column}));
    // All cases share one connection and one trace, so the mark moves up to here and the
    // comparison covers this case's request alone.
    Mark();
    SendAsBuilt(DBI_FETCHNEXT);
    EXPECT_TRUE(SameBytes(FetchedRow(std::string("\tC=") + c.shown), SinceMark()));
  }
}

// Mixes named, unnamed, NULL and unsupported columns in one list, to show that none of them ends
// the row or disturbs its neighbours.
TEST_F(FetchedValuesTest, ARowIsOneLineOfLabelledColumns) {
  unsigned char* id = Column("ID", 5);
  SetValue(id, Int32(7), nullptr);
  unsigned char* name = Column("NAME", 2);
  // The indicator wins over the value: this text must not turn up in the row although the column
  // points at it.
  SetValue(name, request.Keep("never read"), Indicator(kNullIndicator));
  // No indicator after a NULL: the value is there.
  unsigned char* unnamed = Column(nullptr, 2);
  SetValue(unnamed, request.Keep("abc"), nullptr);
  // The label is the name as given, so this column begins with "="; the word COLUMN replaces a
  // null name, as in the column before it.
  unsigned char* empty = Column("", 6);
  SetValue(empty, Int16(12), nullptr);
  unsigned char* floating = Column("F", 3);
  // A type whose value is not written still gets its label and "=", and the walk goes on to the
  // next column.
  SetValue(floating, Int32(1), nullptr);
  unsigned char* last = Column("Z", 1);
  SetValue(last, request.Keep("z"), nullptr);
  // The count is not consulted.
  request.Pointer(BlockField::ColumnList,
                  request.HostList({id, name, unnamed, empty, floating, last}, 0));
  SendAsBuilt(DBI_FETCHNEXT);
  EXPECT_TRUE(SameBytes(FetchedRow("\tID=7\tNAME=NULL\tCOLUMN=abc\t=12\tF=\tZ=z"), SinceMark()));
}

// The row's line is begun even when there is no list to walk, so a fetch leaves the same two lines
// in the trace with or without columns.
TEST_F(FetchedValuesTest, WithoutAListTheRowIsThePrefixAlone) {
  request.Pointer(BlockField::ColumnList, nullptr);
  SendAsBuilt(DBI_FETCHNEXT);
  EXPECT_TRUE(SameBytes(FetchedRow(""), SinceMark()));
}

TEST_F(FetchedValuesTest, TheWalkLeavesTheCursorWhereItStopsAndChangesNothingElse) {
  unsigned char* a = Column("A", 5);
  SetValue(a, Int32(1), Indicator(0));
  unsigned char* b = Column("B", 5);
  SetValue(b, Int32(2), nullptr);
  struct Case {
    const char* name;
    std::vector<void*> elements;
    // Index of the node the cursor must be left on, or -1 when the walk runs off the end and
    // leaves a null cursor. With {a, nullptr, b} it stops at node 1, and B is not traced although
    // it is in the list.
    int stopNode;
    const char* columns;
  } cases[] = {
      {"to the end", {a, b}, -1, "\tA=1\tB=2"},
      {"a node without its element", {a, nullptr, b}, 1, "\tA=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char* list = request.HostList(c.elements);
    // The command is stored before the snapshot is taken, so that sending this same command does
    // not count as a change to the block.
    request.Pointer(BlockField::ColumnList, list).Command(DBI_FETCHNEXT);
    HostSnapshot snapshot;
    // The list's cursor is left out of the copy because the walk moves it; it is checked on its
    // own below.
    snapshot.TakeList(list);
    snapshot.Take(a, ColumnField::Size);
    snapshot.Take(b, ColumnField::Size);
    snapshot.Take(GetPointer(a, ColumnField::Value), 4);
    snapshot.Take(GetPointer(a, ColumnField::Indicator), 4);
    // The block is compared up to its context slot; the bytes from there on are not part of this
    // check.
    snapshot.Take(request.Block(), BlockField::ContextSlot);
    Mark();
    SendAsBuilt(DBI_FETCHNEXT);
    EXPECT_TRUE(SameBytes(FetchedRow(c.columns), SinceMark()));
    EXPECT_EQ(c.stopNode < 0 ? nullptr : ListNode(list, c.stopNode), ListCursor(list));
    EXPECT_TRUE(snapshot.Unchanged());
  }
}

TEST_F(FetchedValuesTest, LongNamesAndTextsReachTheTraceWhole) {
  std::string name(1100, 'N');
  std::string text(3000, 't');
  std::string decimalText(79, '1');
  unsigned char* first = Column(name.c_str(), 2);
  SetValue(first, request.Keep(text), nullptr);
  unsigned char* second = Column("D", 4);
  SetValue(second, Decimal("1"), nullptr);
  request.Pointer(BlockField::ColumnList, request.HostList({first, second}));
  // The stub returns this text for every decimal until it is set again, so the two requests below
  // trace the same column with different texts. The null pointer ends the override before the next
  // test can meet it.
  QxvmStubSetDecimalText(decimalText.c_str());
  SendAsBuilt(DBI_FETCHNEXT);
  QxvmStubSetDecimalText("");
  SendAsBuilt(DBI_FETCHNEXT);
  QxvmStubSetDecimalText(nullptr);
  EXPECT_TRUE(SameBytes(FetchedRow("\t" + name + "=" + text + "\tD=" + decimalText) +
                            FetchedRow("\t" + name + "=" + text + "\tD="),
                        SinceMark()));
}

// Select entries carry no name, so each label is COLUMN. Values and indicators follow the same
// rules as in a column list.
TEST_F(FetchedValuesTest, TheSelectBufferRowLabelsEveryColumnColumn) {
  unsigned char* entries = SelectBuffer(4);
  struct Entry {
    int32_t type;
    const void* value;
    const int32_t* indicator;
  } values[] = {
      {5, Int32(7), nullptr},
      {2, request.Keep("abc"), Indicator(kNullIndicator)},
      {19, Int16(-1), nullptr},
      {7, DateTime(100, 0, 1, 0, 0, 0, 0), Indicator(kBadConversion)},
  };
  for (int i = 0; i < 4; ++i) {
    // The entries lie one after another in a single record, not in a list: entry 2 starts 2 * Size
    // bytes in.
    unsigned char* entry = entries + SelectEntryField::Size * i;
    PutPointer(entry, SelectEntryField::Value, values[i].value);
    PutPointer(entry, SelectEntryField::Indicator, values[i].indicator);
    PutInt(entry, SelectEntryField::Type, values[i].type);
  }
  HostSnapshot snapshot;
  snapshot.Take(entries, 4 * SelectEntryField::Size);
  SendAsBuilt(DBI_RTFETCHNEXT);
  EXPECT_TRUE(SameBytes(FetchedRow("\tCOLUMN=7\tCOLUMN=NULL\tCOLUMN=-1\tCOLUMN=BAD CONVERSION"),
                        SinceMark()));
  EXPECT_TRUE(snapshot.Unchanged());
}

TEST_F(FetchedValuesTest, ASelectBufferWithoutEntriesIsThePrefixAlone) {
  struct Case {
    const char* name;
    int32_t count;
    bool hasEntries;
  } cases[] = {{"count 0", 0, true}, {"negative count", -1, true}, {"no entries", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SelectBuffer allocates room for one entry even for count 0 or -1, so in those cases the
    // pointer is good and the count alone must keep the row empty. The last case is the reverse: a
    // count of 3 and no buffer.
    SelectBuffer(c.count);
    if (!c.hasEntries) request.Pointer(BlockField::SelectBuffer, nullptr);
    Mark();
    SendAsBuilt(DBI_RTFETCHNEXT);
    EXPECT_TRUE(SameBytes(FetchedRow(""), SinceMark()));
  }
}

}  // namespace
