// The dispatcher: title lines, labels, timing, error lines and the lines
// written after the driver returns.

#include <string>

#include "support/trace_test.h"

namespace {

// Shared steps for the tests below: Open connects and marks the trace, Answer or AnswerResult
// queues what the sample driver is to reply, Send passes the request through, and SinceMark
// returns what was written. Profile settings and clock choices are made before Open, queued
// answers and readings after it.
class DispatcherTest : public TraceTest {
 protected:
  // Connects, then marks the trace so that SinceMark() shows what follows.
  void Open(RequestBuilder& request) {
    Connect(request);
    Mark();
  }
  void Answer(int32_t command, int32_t returnCode, int32_t dbmsCode = 0, const char* text = 0) {
    DriverAnswer answer = {};
    answer.command = command;
    answer.returnCode = returnCode;
    answer.dbmsReturnCode = dbmsCode;
    answer.errorText = text;
    SampleDriverQueueAnswer(&answer);
  }
  // The flag is set even for a slot of 0, so that zero is a scripted result and not an absent one.
  void AnswerResult(int32_t command, uint32_t resultSlot, int32_t returnCode = 0) {
    DriverAnswer answer = {};
    answer.command = command;
    answer.returnCode = returnCode;
    answer.setResultSlot = 1;
    answer.resultSlot = resultSlot;
    SampleDriverQueueAnswer(&answer);
  }
};

TEST_F(DispatcherTest, TitledRequestGetsItsLineAndTimingSuffix) {
  RequestBuilder request;
  Open(request);
  EXPECT_EQ(0, Send(request, DBI_COMMIT));
  EXPECT_TRUE(SameBytes("\r\n" + request.Prefix() + "COMMIT:" + kTimed, SinceMark()));
  // The connect made by Open is the first of the two.
  EXPECT_EQ(2, SampleDriverRequestCount());
  Shutdown(request);
}

TEST_F(DispatcherTest, LabelFollowsTheTitleAndPrecedesTheTiming) {
  ModuleHooks::SetProfileInt("ShowDBINames", 1);
  RequestBuilder request;
  Open(request);
  Send(request, DBI_COMMIT);
  Send(request, 81);   // no title: the label alone, untimed
  Send(request, 18);   // neither title nor name
  Send(request, 300);  // beyond the named codes
  // The last three requests add to the COMMIT line without a line break: 81 gives its name in
  // parentheses, 18 and 300 an empty pair.
  EXPECT_TRUE(SameBytes("\r\n" + request.Prefix() + "COMMIT:(DBI_COMMIT)" + kTimed +
                            "(DBI_SUPPORT_CLUSTERED_IDX )()()",
                        SinceMark()));
  EXPECT_EQ(5, SampleDriverRequestCount()) << "untitled requests are forwarded all the same";
  Shutdown(request);
}

TEST_F(DispatcherTest, RequestsWithoutFormatterOrTitleWriteNothing) {
  RequestBuilder request;
  Open(request);
  // The codes take in zero, negatives, unused codes and both ends of the 32-bit range, so a lookup
  // by code has to check its bounds on both sides. With the connect, the eleven of them make
  // twelve driver calls.
  for (int32_t code : {0, -1, -10, 18, 24, 249, 271, 277, 1000, INT32_MIN, INT32_MAX}) {
    Send(request, code);
  }
  EXPECT_EQ("", SinceMark());
  EXPECT_EQ(12, SampleDriverRequestCount());
  Shutdown(request);
}

// Two counter readings and the suffix they must produce; an empty suffix means that the title line
// ends without a time.
struct TimingCase {
  CounterReading start;
  CounterReading end;
  const char* suffix;
};

class TimingSuffixTest : public DispatcherTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TimingSuffixTest, TakesEachOfItsForms) {
  const TimingCase& c = GetParam();
  RequestBuilder request;
  Open(request);
  // Queued after Open so that the pair serves the COMMIT and is not used up while connecting.
  ModuleHooks::QueueCounterReadings({c.start, c.end});
  Send(request, DBI_COMMIT);
  EXPECT_TRUE(SameBytes("\r\n" + request.Prefix() + "COMMIT:" + c.suffix, SinceMark()))
      << "start " << c.start.value << ", end " << c.end.value;
  Shutdown(request);
}

// A tick counts as one microsecond here: 1042 - 1000 = 42 gives 0.042. In the large case
// 5000000000000 microseconds are 5000000000 milliseconds, and less 4294967296 that leaves
// 705032704. In the backward case the difference is -42, which has no whole milliseconds and
// prints as 2^64 - 42 after the point. A reading marked false drops the suffix on either side.
INSTANTIATE_TEST_SUITE_P(
    Readings, TimingSuffixTest,
    ::testing::Values(TimingCase{{true, 1000}, {true, 1042}, " (0.042 MilliSeconds)"},
                      TimingCase{{true, 1000}, {true, 1005}, " (0.005 MilliSeconds)"},
                      TimingCase{{true, 1000}, {true, 1999}, " (0.999 MilliSeconds)"},
                      TimingCase{{true, 1000}, {true, 2000}, " (1.000 MilliSeconds)"},
                      TimingCase{{true, 1000}, {true, 124456}, " (123.456 MilliSeconds)"},
                      // The low 32 bits of the milliseconds.
                      TimingCase{{true, 1}, {true, 5000000000001}, " (705032704.000 MilliSeconds)"},
                      // An end reading before the start: negative, printed unsigned.
                      TimingCase{
                          {true, 2000}, {true, 1958}, " (0.18446744073709551574 MilliSeconds)"},
                      TimingCase{{false, 0}, {true, 2000}, ""},
                      TimingCase{{true, 1000}, {false, 0}, ""},
                      TimingCase{{true, 0}, {true, 42}, ""}));  // a start of 0 counts as none

TEST_F(DispatcherTest, MicrosecondsAreTruncatedAfterMultiplying) {
  ModuleHooks::UseSteppingClock(3000000, 1000, 42, 0, 0);
  RequestBuilder request;
  Open(request);
  // At 3000000 ticks a second, one tick is a third of a microsecond and is cut to 0. The second
  // pair spans 3003 ticks: 3003 * 1000000 / 3000000 = 1001 microseconds, or 1.001 milliseconds.
  // Dividing 3003 by 3000000 first would give 0.
  ModuleHooks::QueueCounterReadings({{true, 1000}, {true, 1001}, {true, 1000}, {true, 4003}});
  Send(request, DBI_COMMIT);
  Send(request, DBI_ROLLBACK);
  EXPECT_TRUE(SameBytes("\r\n" + request.Prefix() + "COMMIT: (0.000 MilliSeconds)\r\n" +
                            request.Prefix() + "ROLLBACK: (1.001 MilliSeconds)",
                        SinceMark()));
  Shutdown(request);
}

TEST_F(DispatcherTest, TickCountTimingTakesTheSmallerFromTheLarger) {
  // Without a counter frequency the timing falls back to tick counts, which print as whole
  // milliseconds with no fraction.
  ModuleHooks::FailFrequency(true);
  RequestBuilder request;
  Open(request);
  // Three pairs, one for each COMMIT. The first two hold the same readings in opposite order and
  // both give 7. In the third, 0xFFFFFFF0 - 0x10 = 0xFFFFFFE0, which is 4294967264.
  ModuleHooks::QueueTickReadings({5000, 5007, 5007, 5000, 0xFFFFFFF0u, 0x10});
  Send(request, DBI_COMMIT);
  Send(request, DBI_COMMIT);
  Send(request, DBI_COMMIT);
  std::string line = "\r\n" + request.Prefix() + "COMMIT:";
  EXPECT_TRUE(SameBytes(
      line + " (7 MilliSeconds)" + line + " (7 MilliSeconds)" + line + " (4294967264 MilliSeconds)",
      SinceMark()));
  Shutdown(request);
}

struct ErrorCase {
  int32_t returnCode;
  int32_t dbmsCode;
  const char* text;
  const char* errorLine;
};

class ErrorLineTest : public DispatcherTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorLineTest, ShowsTheCodesAndTheText) {
  const ErrorCase& c = GetParam();
  RequestBuilder request;
  Open(request);
  Answer(DBI_COMMIT, c.returnCode, c.dbmsCode, c.text);
  Send(request, DBI_COMMIT);
  // The expected error text begins with a line break of its own, so the prefix before it stands
  // alone on a line.
  EXPECT_TRUE(SameBytes(
      "\r\n" + request.Prefix() + "COMMIT:" + kTimed + "\r\n" + request.Prefix() + c.errorLine,
      SinceMark()));
  Shutdown(request);
}

// The rc part appears when the DBMS code is not zero, negative ones included, and the colon part
// when the text is not empty. The blank after the return code is written in either case, hence two
// blanks before the colon when there is no rc part.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ErrorLineTest,
    ::testing::Values(ErrorCase{5, 0, "", "\r\n Error 5 "}, ErrorCase{-1, 0, "", "\r\n Error -1 "},
                      ErrorCase{5, -3, "", "\r\n Error 5 (rc -3)"},
                      ErrorCase{5, 0, "table not found", "\r\n Error 5  : table not found"},
                      ErrorCase{100, 1403, "no data", "\r\n Error 100 (rc 1403) : no data"}));

TEST_F(DispatcherTest, ErrorTextOfTheWholeRoomIsWrittenWhole) {
  RequestBuilder request;
  Open(request);
  // With its closing zero this text takes 255 bytes, and none of its 254 characters may be cut
  // from the trace.
  std::string text(254, 'e');
  Answer(DBI_COMMIT, 7, 0, text.c_str());
  Send(request, DBI_COMMIT);
  EXPECT_TRUE(SameBytes("\r\n" + request.Prefix() + "COMMIT:" + kTimed + "\r\n" + request.Prefix() +
                            "\r\n Error 7  : " + text,
                        SinceMark()));
  Shutdown(request);
}

TEST_F(DispatcherTest, CountLinesAreWrittenWhateverTheReturnCode) {
  RequestBuilder request;
  Open(request);
  // Return code 3 brings an error line, and the count line must still follow it.
  AnswerResult(DBI_GET_AFFECTED_ROWS, 12, 3);
  Send(request, DBI_GET_AFFECTED_ROWS);
  // The slot is unsigned, but the count is printed as signed: all 32 bits set show as -1 rows.
  AnswerResult(DBI_GET_AFFECTED_ROWS, static_cast<uint32_t>(-1));
  Send(request, DBI_GET_AFFECTED_ROWS);
  AnswerResult(DBI_GET_SELECT_ITEMS, 7);
  Send(request, DBI_GET_SELECT_ITEMS);
  std::string p = request.Prefix();
  EXPECT_TRUE(SameBytes("\r\n" + p + "GET AFFECTED ROWS:" + kTimed + "\r\n" + p + "\r\n Error 3 " +
                            "\r\n" + p + "^ 12 Rows Affected " + "\r\n" + p +
                            "GET AFFECTED ROWS:" + kTimed + "\r\n" + p + "^ -1 Rows Affected " +
                            "\r\n" + p + "GET NUMBER OF COLUMNS SELECTED:" + kTimed + "\r\n" + p +
                            "^ 7 Columns ",
                        SinceMark()));
  Shutdown(request);
}

TEST_F(DispatcherTest, CountLineWithoutAHostBlockIsWrittenAllTheSame) {
  RequestBuilder request;
  Open(request);
  // This count and INT32_MIN below are the extremes of a signed 32-bit number; INT32_MIN has the
  // longest text, eleven characters with its sign.
  AnswerResult(DBI_GET_AFFECTED_ROWS, 2147483647);
  // Makes the host refuse memory while the count line is written, and is armed again for the
  // second request. The line must come out exactly as it does with a host block.
  QxvmStubFailAllocations(1, 0);
  Send(request, DBI_GET_AFFECTED_ROWS);
  AnswerResult(DBI_GET_SELECT_ITEMS, static_cast<uint32_t>(INT32_MIN));
  QxvmStubFailAllocations(1, 0);
  Send(request, DBI_GET_SELECT_ITEMS);
  std::string p = request.Prefix();
  EXPECT_TRUE(SameBytes("\r\n" + p + "GET AFFECTED ROWS:" + kTimed + "\r\n" + p +
                            "^ 2147483647 Rows Affected " + "\r\n" + p +
                            "GET NUMBER OF COLUMNS SELECTED:" + kTimed + "\r\n" + p +
                            "^ -2147483648 Columns ",
                        SinceMark()));
  Shutdown(request);
  // The failed allocations must not upset the bookkeeping: what was allocated elsewhere has been
  // given back by now.
  EXPECT_EQ(0, OutstandingBlocks());
}

TEST_F(DispatcherTest, CountLineBlocksGoBackToTheHost) {
  RequestBuilder request;
  Open(request);
  // Forgets the calls made while connecting, so that the list holds just those of the next Send.
  QxvmStubClearCalls();
  Send(request, DBI_GET_AFFECTED_ROWS);
  std::vector<uint32_t> sizes;
  HostCall call;
  for (int i = 0; QxvmStubGetCall(i, &call); ++i) {
    if (call.service == kHostAllocate) sizes.push_back(call.args[0]);
  }
  // The braces make a list of one element, 55, not a list of 55 elements: exactly one block is
  // allocated, and of this size.
  EXPECT_EQ(std::vector<uint32_t>{55}, sizes);
  QxvmStubClearCalls();
  Send(request, DBI_GET_SELECT_ITEMS);
  sizes.clear();
  for (int i = 0; QxvmStubGetCall(i, &call); ++i) {
    if (call.service == kHostAllocate) sizes.push_back(call.args[0]);
  }
  EXPECT_EQ(std::vector<uint32_t>{54}, sizes);
  Shutdown(request);
  EXPECT_EQ(0, OutstandingBlocks());
}

TEST_F(DispatcherTest, UniqueKeyAnswerFollowsTheRequest) {
  RequestBuilder request;
  Open(request);
  AnswerResult(DBI_UNIQUE_KEY, 1);
  Send(request, DBI_UNIQUE_KEY);
  std::string yes = SinceMark();
  // Marks again so that the second capture does not contain the first answer.
  Mark();
  AnswerResult(DBI_UNIQUE_KEY, 0);
  Send(request, DBI_UNIQUE_KEY);
  std::string no = SinceMark();
  std::string p = request.Prefix();
  // Cutting from the last line break checks that the answer is the final line with nothing after
  // it, whatever the request itself wrote before.
  EXPECT_EQ("\r\n" + p + "YES, unique key found", yes.substr(yes.rfind("\r\n")));
  EXPECT_EQ("\r\n" + p + "NO, unique key not found", no.substr(no.rfind("\r\n")));
  Shutdown(request);
}

// Where a syntax text can come from: the record passed with the request, the driver's result slot,
// both or neither. With `record` false the record is built but not passed.
struct OuterJoinCase {
  bool record;
  const char* inRecord;
  const char* inSlot;
  const char* line;  // 0: no line
};

class OuterJoinSyntaxTest : public DispatcherTest,
                            public ::testing::WithParamInterface<OuterJoinCase> {};

TEST_P(OuterJoinSyntaxTest, ComesFromTheRecordOrTheResultSlot) {
  const OuterJoinCase& c = GetParam();
  RequestBuilder request;
  Open(request);
  unsigned char* record = request.Record(OuterJoinRecordField::Size);
  if (c.inRecord) PutPointer(record, OuterJoinRecordField::Syntax, request.Keep(c.inRecord));
  if (c.record) request.Pointer(BlockField::FirstArgument, record);
  // The slot carries an address in 32 bits, so the text kept by the request must lie at an address
  // that fits.
  uint32_t slot =
      c.inSlot ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(request.Keep(c.inSlot))) : 0;
  AnswerResult(DBI_OUTERJOIN_SYNTAX, slot);
  Send(request, DBI_OUTERJOIN_SYNTAX);
  std::string expected = "\r\n" + request.Prefix() + "OUTERJOIN_SYNTAX:" + kTimed;
  if (c.line) expected += "\r\n" + request.Prefix() + c.line;
  EXPECT_TRUE(SameBytes(expected, SinceMark()));
  Shutdown(request);
}

// The cases fix the precedence: the record's own text wins over the slot's, the slot's is used
// when the record has none, and with neither the line ends after the equals sign. Without a record
// no line is written, even though the slot holds a text.
INSTANTIATE_TEST_SUITE_P(Records, OuterJoinSyntaxTest,
                         ::testing::Values(OuterJoinCase{true, "LEFT OUTER JOIN", "(+)",
                                                         " SYNTAX=LEFT OUTER JOIN"},
                                           OuterJoinCase{true, nullptr, "(+)", " SYNTAX=(+)"},
                                           OuterJoinCase{true, nullptr, nullptr, " SYNTAX="},
                                           OuterJoinCase{false, nullptr, "(+)", nullptr}));

TEST_F(DispatcherTest, BlobLengthIsAppendedToTheLine) {
  RequestBuilder request;
  Open(request);
  unsigned char* length = request.Record(4);
  PutInt(length, 0, 77);
  // For this command the slot is the address of a four-byte length, not the length itself, unlike
  // the row and column counts.
  AnswerResult(DBI_READ_BLOB, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(length)));
  Send(request, DBI_READ_BLOB);
  std::string trace = SinceMark();
  std::string tail = std::string(kTimed) + " LENGTH=77";
  // Only the end of the trace is compared, since what matters is that the length comes after the
  // timing on the same line.
  EXPECT_EQ(tail, trace.substr(trace.size() - tail.size()));
  Mark();
  AnswerResult(DBI_READ_BLOB, 0);
  Send(request, DBI_READ_BLOB);
  trace = SinceMark();
  EXPECT_EQ(kTimed, trace.substr(trace.size() - strlen(kTimed))) << "no record, no length";
  Shutdown(request);
}

TEST_F(DispatcherTest, DebugMessageIsALineOfItsOwnAndIsTimedWithoutOne) {
  RequestBuilder request;
  Open(request);
  request.TextPointer(BlockField::SecondArgument, "checkpoint 1");
  Send(request, DBI_DEBUG_MESSAGE);
  // With no message there is no line to start, yet the request is still timed. Its suffix lands
  // right behind the first one, which is why two follow each other below.
  request.Pointer(BlockField::SecondArgument, nullptr);
  Send(request, DBI_DEBUG_MESSAGE);
  EXPECT_TRUE(SameBytes("\r\n" + request.Prefix() + "checkpoint 1" + kTimed + kTimed, SinceMark()));
  Shutdown(request);
}

TEST_F(DispatcherTest, BindValuesWithoutShowBindingsStillTimeTheRequest) {
  ModuleHooks::SetProfileInt("ShowBindings", 0);
  RequestBuilder request;
  Open(request);
  Send(request, DBI_BIND_FOR_INPUT_PARMS);
  // The timing stands alone, without line break, prefix or title, because nothing was written for
  // the values.
  EXPECT_TRUE(SameBytes(kTimed, SinceMark()));
  Shutdown(request);
}

struct LevelTitleCase {
  int level;
  int32_t code;
  const char* line;  // 0: untitled and untimed
};

class LevelTitleTest : public DispatcherTest,
                       public ::testing::WithParamInterface<LevelTitleCase> {};

TEST_P(LevelTitleTest, LevelDecidesTheTitlesOfSelectDescriptions) {
  const LevelTitleCase& c = GetParam();
  ModuleHooks::SetProfileInt("LEVEL", c.level);
  RequestBuilder request;
  Open(request);
  Send(request, c.code);
  // An untitled request must add nothing at all, not even a timing.
  std::string expected = c.line ? "\r\n" + request.Prefix() + c.line + kTimed : "";
  EXPECT_TRUE(SameBytes(expected, SinceMark())) << "level " << c.level << ", code " << c.code;
  Shutdown(request);
}

// The levels lie on both sides of where the titles begin: DBI_SELBIND has none at 1 but one at 3,
// DBI_DATE_STRING none at 3 but one at 4, DBI_DBHANDLE none at 2 but one at 6. DBI_COMMIT keeps
// its title even at level 0.
INSTANTIATE_TEST_SUITE_P(Levels, LevelTitleTest,
                         ::testing::Values(LevelTitleCase{0, DBI_SELBIND, nullptr},
                                           LevelTitleCase{1, DBI_SELBIND, nullptr},
                                           LevelTitleCase{3, DBI_SELBIND,
                                                          "BIND SELECT OUTPUT BUFFER (Gridlet):"},
                                           LevelTitleCase{4, DBI_DATE_STRING, "DATE_STRING:"},
                                           LevelTitleCase{3, DBI_DATE_STRING, nullptr},
                                           LevelTitleCase{6, DBI_DBHANDLE, "DBHANDLE:"},
                                           LevelTitleCase{2, DBI_DBHANDLE, nullptr},
                                           LevelTitleCase{0, DBI_COMMIT, "COMMIT:"}));

// One command under one setting and one return code, and whether the column's details must then
// show up in the trace.
struct ResultDetailsCase {
  int32_t command;
  const char* setting;
  int value;
  int32_t returnCode;
  bool written;
};

class ResultDetailsTest : public DispatcherTest,
                          public ::testing::WithParamInterface<ResultDetailsCase> {};

TEST_P(ResultDetailsTest, FollowTheSettingsAndTheReturnCode) {
  const ResultDetailsCase& c = GetParam();
  ModuleHooks::SetProfileInt(c.setting, c.value);
  RequestBuilder request;
  Open(request);
  // One LONG column with the value 7, described and in the select buffer.
  int32_t value = 7;
  // Both the column list and the select buffer are filled whatever the command, so one request
  // serves all cases. They point at the local value, which therefore has to live until Send
  // returns.
  unsigned char* column = request.Record(ColumnField::Size);
  PutPointer(column, ColumnField::Name, request.Keep("ID"));
  PutInt(column, ColumnField::HostType, 5);
  PutPointer(column, ColumnField::Value, &value);
  request.Pointer(BlockField::ColumnList, request.HostList({column}));
  unsigned char* entry = request.Record(SelectEntryField::Size);
  PutPointer(entry, SelectEntryField::Value, &value);
  PutInt(entry, SelectEntryField::Type, 5);
  request.Int(BlockField::SelectCount, 1).Pointer(BlockField::SelectBuffer, entry);
  DriverAnswer answer = {};
  answer.command = c.command;
  answer.returnCode = c.returnCode;
  answer.skipDataSet = 1;
  SampleDriverQueueAnswer(&answer);
  Send(request, c.command);
  std::string trace = SinceMark();
  // The commands show the column in different forms, so finding one of the four is enough. The
  // test asks whether details were written, not how they look.
  bool written = trace.find("ID=7") != std::string::npos ||
                 trace.find("COLUMN=7") != std::string::npos ||
                 trace.find("name=ID") != std::string::npos ||
                 trace.find("LONG Length=0") != std::string::npos;
  EXPECT_EQ(c.written, written) << "command " << c.command << ", " << c.setting << " " << c.value
                                << ", return code " << c.returnCode << ": " << Escaped(trace);
  Shutdown(request);
}

// The settings do not work alike: DBI_FETCHNEXT shows its row at LEVEL 3 but not at 2, while
// DBI_RTFETCHNEXT does so at 1 but not at 6. A return code other than 0 silences both fetches,
// DBI_DESCRIBE and DBI_SELBIND, whereas DBI_GET_SELECT_INFO writes its details even with 5.
INSTANTIATE_TEST_SUITE_P(
    Gates, ResultDetailsTest,
    ::testing::Values(ResultDetailsCase{DBI_FETCHNEXT, "LEVEL", 3, 0, true},
                      ResultDetailsCase{DBI_FETCHNEXT, "LEVEL", 3, 100, false},
                      ResultDetailsCase{DBI_FETCHNEXT, "LEVEL", 2, 0, false},
                      ResultDetailsCase{DBI_RTFETCHNEXT, "LEVEL", 1, 0, true},
                      ResultDetailsCase{DBI_RTFETCHNEXT, "LEVEL", 1, 100, false},
                      ResultDetailsCase{DBI_RTFETCHNEXT, "LEVEL", 6, 0, false},
                      ResultDetailsCase{DBI_DESCRIBE, "ShowBindings", 1, 0, true},
                      ResultDetailsCase{DBI_DESCRIBE, "ShowBindings", 1, 5, false},
                      ResultDetailsCase{DBI_DESCRIBE, "ShowBindings", 0, 0, false},
                      ResultDetailsCase{DBI_SELBIND, "ShowBindings", 1, 0, true},
                      ResultDetailsCase{DBI_SELBIND, "ShowBindings", 1, 5, false},
                      ResultDetailsCase{DBI_GET_SELECT_INFO, "ShowBindings", 1, 5, true},
                      ResultDetailsCase{DBI_BIND_SELECT_BUFFER, "ShowBindings", 1, 0, true},
                      ResultDetailsCase{DBI_BIND_SELECT_BUFFER, "ShowBindings", 0, 0, false}));

TEST_F(DispatcherTest, ShutdownWithoutADriverKeepsTheContext) {
  ModuleHooks::SetProfileInt("ShowDBINames", 1);
  // Done before connecting, so that the module finds no driver entry and the requests have nowhere
  // to go.
  QxvmStubSetDriverEntryName(nullptr);
  RequestBuilder request;
  request.Int(BlockField::ReturnCode,
              5);  // as the host left it: no driver answers, so no error line
  Connect(request);
  Shutdown(request);
  // The context must still be there after the shutdown request when no driver was bound.
  EXPECT_NE(nullptr, ContextOf(request));
  // Compares the whole trace from the banner on, as nothing was marked. Neither title has a timing
  // behind it, because no driver call took place.
  EXPECT_TRUE(SameBytes("\r\n" + BannerBytes() + "\r\n" + request.Prefix() +
                            "CONNECT TO TRACE SAMPLE:(DBI_CONNECT)\r\n" + request.Prefix() +
                            "SHUTDOWN DATABASE INTERFACE:(DBI_SHUTDOWN_INTERFACE)",
                        Trace()));
}

}  // namespace
