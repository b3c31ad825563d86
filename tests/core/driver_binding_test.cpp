// A new connection's banner, the real DBMS name and the binding of the
// real driver, and the report when no driver can be bound.

#include <string>

#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

// Sends connect requests to the trace module and checks what they leave behind: the bytes of the
// trace, the result fields and names in the request block, the calls recorded by the host stub and
// the requests counted by the sample driver. Stub settings, such as a DBMS mapping or a driver
// entry name, are made before the connect that depends on them. A bound connection has a context
// and is ended with Shutdown, while ExpectReport gathers the checks for a binding that failed. The
// parameterized tests take one input and its expected outcome from each row of their tables.
const char kUnsupportedFormat[] = "DBMS %s is not supported in your current installation.";

// Puts the name in whole, without a length limit, so a test of a shortened report has to cut the
// result itself. An empty name leaves two blanks in a row: "DBMS  is not supported".
std::string UnsupportedMessage(const std::string& name) {
  return "DBMS " + name + " is not supported in your current installation.";
}

// The real DBMS names that the module asked the host to map, in order.
std::vector<std::string> NamesGivenToTheHost() {
  std::vector<std::string> names;
  HostCall call;
  // The index runs over the recorded host calls of every service until the stub has no more. The
  // filter below keeps the module name lookups, so an empty result means that the host was never
  // asked to map a name.
  for (int i = 0; QxvmStubGetCall(i, &call); ++i) {
    if (call.service == kHostDriverModuleName) names.push_back(call.texts[0]);
  }
  return names;
}

// ExpectReport compares the whole trace, not just its end, so it fits only after a single failed
// connection. A test that connects again has to call it before the second attempt.
class DriverBindingTest : public TraceTest {
 protected:
  // Expects the report of a binding that failed: the request block says so,
  // the trace holds the banner and the message, and the context is gone.
  void ExpectReport(RequestBuilder& request, const std::string& message) {
    EXPECT_EQ(999, request.ReadInt(BlockField::ReturnCode));
    EXPECT_EQ(-1, request.ReadInt(BlockField::DbmsReturnCode));
    EXPECT_EQ(message, request.ReadHeldText(BlockField::ErrorText));
    EXPECT_EQ(nullptr, ContextOf(request));
    // The driver count and the block balance show that a failed binding neither forwards the
    // request nor keeps memory from the context it had begun.
    EXPECT_EQ(0, SampleDriverRequestCount());
    EXPECT_EQ(0, OutstandingBlocks());
    EXPECT_TRUE(SameBytes("\r\n" + BannerBytes() + "\r\n" + message, Trace()));
  }
};

TEST_F(DriverBindingTest, BannerHasItsThreeLinesOfFixedWidth) {
  RequestBuilder request;
  Connect(request);
  std::string expected =
      "\r\n"
      "/*---------------------------------------------------*/\r\n"
      "/*                 QX Virtual Machine  9.0.3         */\r\n"
      "/*---------------------------------------------------*/";
  EXPECT_EQ(expected, Trace().substr(0, expected.size()));
  // The leading line break is 2 bytes. Each banner line is 55 characters, and the first two add a
  // line break of 2 bytes, which gives 2 + 57 + 57 + 55 = 171. The last line ends without a break.
  EXPECT_EQ(2u + 57 + 57 + 55, expected.size());
  Shutdown(request);
}

// The two texts that the host supplies and the 55 characters expected for the middle banner line.
struct BannerCase {
  const char* first;
  const char* second;
  const char* line;
};

class BannerTextsTest : public DriverBindingTest,
                        public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerTextsTest, AreFittedIntoTheirColumns) {
  const BannerCase& c = GetParam();
  QxvmStubSetBannerTexts(c.first, c.second);
  RequestBuilder request;
  Connect(request);
  // Skips the opening line break and the first banner line, 2 + 57 = 59 bytes, and takes the 57
  // bytes of the middle line with its own line break.
  std::string line = Trace().substr(2 + 57, 57);
  EXPECT_EQ(std::string(c.line) + "\r\n", line)
      << "banner texts '" << c.first << "', '" << c.second << "'";
  Shutdown(request);
}

// The line keeps its 55 characters whatever the texts are. "Runtime" is followed by five blanks,
// so the second text starts 12 columns after the first; 19 characters are kept whole and push it
// to column 21. The second text is cut to five characters: "7.5.0001" becomes "7.5.0".
INSTANTIATE_TEST_SUITE_P(
    Texts, BannerTextsTest,
    ::testing::Values(BannerCase{"", "", "/*                                                   */"},
                      BannerCase{"Runtime", "ab",
                                 "/*                 Runtime     ab                    */"},
                      BannerCase{"1234567890123456789", "7.5.0001",
                                 "/*                 1234567890123456789  7.5.0        */"}));

struct RealNameCase {
  const char* dbmsName;
  const char* blockAfter;  // the DBMS name in the block afterwards
  const char* realName;    // what the host is asked to map; 0 when refused
  const char* reported = nullptr;  // when refused: the name that the message gives
};

class RealDbmsNameTest : public DriverBindingTest,
                         public ::testing::WithParamInterface<RealNameCase> {};

TEST_P(RealDbmsNameTest, IsWhatFollowsTheBlanksUpperCased) {
  const RealNameCase& c = GetParam();
  RequestBuilder request;
  Connect(request, c.dbmsName);
  SCOPED_TRACE(std::string("DBMS name '") + c.dbmsName + "'");
  EXPECT_EQ(c.blockAfter, request.ReadHeldText(BlockField::DbmsName));
  if (c.realName == nullptr) {
    EXPECT_TRUE(NamesGivenToTheHost().empty());
    ExpectReport(request, UnsupportedMessage(c.reported));
  } else {
    EXPECT_EQ(std::vector<std::string>{c.realName}, NamesGivenToTheHost());
    EXPECT_NE(nullptr, ContextOf(request));
    EXPECT_EQ(1, SampleDriverRequestCount());
    Shutdown(request);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RealDbmsNameTest,
    ::testing::Values(RealNameCase{"TRACE SAMPLE", "TRACE SAMPLE", "SAMPLE"},
                      RealNameCase{"trace sample", "trace SAMPLE", "SAMPLE"},
                      RealNameCase{"TRACE   SAMPLE  ", "TRACE   SAMPLE  ", "SAMPLE  "},
                      RealNameCase{"XYZ SAMPLE", "XYZ SAMPLE", "SAMPLE"},
                      RealNameCase{" sample", " SAMPLE", "SAMPLE"},
                      // The system's upper case of code page 1252.
                      RealNameCase{"TRACE sampl\xe9", "TRACE SAMPL\xc9", "SAMPL\xc9"},
                      // Refused: the message names the real DBMS name that
                      // leads back to the trace, or else the DBMS name as
                      // given, and an empty one as such.
                      RealNameCase{"TRACE", "TRACE", nullptr, "TRACE"},
                      RealNameCase{"TRACESAMPLE", "TRACESAMPLE", nullptr, "TRACESAMPLE"},
                      RealNameCase{"TRACE   ", "TRACE   ", nullptr, "TRACE   "},
                      RealNameCase{"", "", nullptr, "\"\""},
                      RealNameCase{"TRACE TRACE SAMPLE", "TRACE TRACE SAMPLE", nullptr,
                                   "TRACE SAMPLE"},
                      RealNameCase{"TRACE sampletrace", "TRACE SAMPLETRACE", nullptr, "SAMPLETRACE"},
                      RealNameCase{"TRACE Trace", "TRACE TRACE", nullptr, "TRACE"},
                      RealNameCase{" TRACE SAMPLE", " TRACE SAMPLE", nullptr, "TRACE SAMPLE"}));

TEST_F(DriverBindingTest, HostIsAskedWithItsHeapAndLookupValue) {
  // The heap value given here and the lookup value set below are recognizable numbers that must
  // come back unchanged as arguments 0 and 1 of the host call.
  RequestBuilder request(0x00C0FFEE);
  request.Int(BlockField::DriverLookupValue, 0x12345678);
  Connect(request);
  HostCall call;
  bool found = false;
  for (int i = 0; QxvmStubGetCall(i, &call); ++i) {
    if (call.service != kHostDriverModuleName) continue;
    found = true;
    EXPECT_EQ(0x00C0FFEEu, call.args[0]);
    EXPECT_EQ(0x12345678u, call.args[1]);
    EXPECT_EQ(0u, call.args[4]);
  }
  // Without this check the test would pass if the host were never asked, since the loop would then
  // compare nothing.
  EXPECT_TRUE(found);
  Shutdown(request);
}

TEST_F(DriverBindingTest, UnloadableDriverIsReportedWithTheRealName) {
  RequestBuilder request;
  Connect(request, "TRACE nosuch");
  ExpectReport(request, UnsupportedMessage("NOSUCH"));

  // A failed connection is not remembered: the next request tries again,
  // with a banner of its own.
  std::string first = Trace();
  // Uses the same block again. This works because the failed attempt left no context in it, so the
  // request counts as a first one. The new output is appended behind the first report.
  Connect(request, "TRACE SAMPLE");
  EXPECT_NE(nullptr, ContextOf(request));
  EXPECT_TRUE(SameBytes(first + ConnectBytes(request), Trace()));
  Shutdown(request);
}

TEST_F(DriverBindingTest, NameThatLeadsBackToTheTraceModuleIsNotBound) {
  // Maps the real name to the trace module itself, whose exported entry is then named as the
  // driver's. Binding it would make the module forward requests to itself, so the expected outcome
  // is the ordinary report.
  QxvmStubMapDbms("SAMPLE", "QXTRC90.dll");
  QxvmStubSetDriverEntryName("TraceMainDispatcher");
  RequestBuilder request;
  Connect(request);
  ExpectReport(request, UnsupportedMessage("SAMPLE"));
}

TEST_F(DriverBindingTest, ModuleNameServiceThatFillsNothingFailsTheBinding) {
  // An empty module name stands for a lookup without a result. The report still carries the real
  // DBMS name, because that is known before the host is asked.
  QxvmStubMapDbms("SAMPLE", "");
  RequestBuilder request;
  Connect(request);
  ExpectReport(request, UnsupportedMessage("SAMPLE"));
}

// Shared by the tests that install the hook, so each sets it to zero before connecting.
LONG loadLibraryCalls = 0;
// Stands in for LoadLibraryA through an untyped pointer, so its signature and calling convention
// must match exactly. It passes the call on, so a driver is still loaded while being counted.
HMODULE WINAPI CountingLoadLibraryA(LPCSTR name) {
  InterlockedIncrement(&loadLibraryCalls);
  return LoadLibraryA(name);
}

TEST_F(DriverBindingTest, DriverTheProcessHoldsIsNotLoadedAgain) {
  ScopedImportHook hook("kernel32.dll", "LoadLibraryA",
                        reinterpret_cast<void*>(&CountingLoadLibraryA));
  loadLibraryCalls = 0;
  RequestBuilder request;
  Connect(request);  // this test program links the sample driver
  EXPECT_EQ(0, loadLibraryCalls);
  // Together with the zero above, this shows that the driver was bound through the module already
  // in the process, not that binding was skipped.
  EXPECT_EQ(1, SampleDriverRequestCount());
  Shutdown(request);
}

TEST_F(DriverBindingTest, DriverTheProcessDoesNotHoldIsLoaded) {
  // The test depends on this driver being absent. Were it already in the process, no load would be
  // needed and the count below would be 0 instead of 1.
  ASSERT_EQ(nullptr, GetModuleHandleA("QXLAT90.dll")) << "another test loaded it first";
  ScopedImportHook hook("kernel32.dll", "LoadLibraryA",
                        reinterpret_cast<void*>(&CountingLoadLibraryA));
  loadLibraryCalls = 0;
  RequestBuilder request;
  Connect(request, "TRACE LATE");
  EXPECT_EQ(1, loadLibraryCalls);
  HMODULE late = GetModuleHandleA("QXLAT90.dll");
  ASSERT_NE(nullptr, late);
  typedef int32_t (*CountFunction)();
  // The count function is looked up at run time, since linking the late driver would put it into
  // the process from the start. The one request is the connect.
  EXPECT_EQ(1, reinterpret_cast<CountFunction>(GetProcAddress(late, "LateDriverRequests"))());
  Shutdown(request);
}

TEST_F(DriverBindingTest, DriverWithoutEntryIsTracedButNotForwarded) {
  QxvmStubSetDriverEntryName(nullptr);
  RequestBuilder request;
  EXPECT_EQ(0, Connect(request));
  EXPECT_NE(nullptr, ContextOf(request));
  EXPECT_EQ(0, request.ReadInt(BlockField::ReturnCode));
  EXPECT_EQ(0, SampleDriverRequestCount());
  Shutdown(request);
  EXPECT_NE(nullptr, ContextOf(request)) << "without a driver the context outlives the shutdown";
  // Both lines end at the colon. A time is added only to a request that a driver has handled, and
  // here none was called, although timing is on by default.
  EXPECT_TRUE(SameBytes("\r\n" + BannerBytes() + "\r\n" + request.Prefix() +
                            "CONNECT TO TRACE SAMPLE:\r\n" + request.Prefix() +
                            "SHUTDOWN DATABASE INTERFACE:",
                        Trace()));
}

// record tells whether the request block points to the dialog record, and chosen is the DBMS name
// placed in that record.
struct DialogNameCase {
  bool record;
  const char* chosen;  // 0: name pointer 0
  const char* realName;
};

class DialogConnectNameTest : public DriverBindingTest,
                              public ::testing::WithParamInterface<DialogNameCase> {};

TEST_P(DialogConnectNameTest, ComesFromItsRecordWhenItHasOne) {
  const DialogNameCase& c = GetParam();
  // Sends "LATE" to the sample driver's module, so these cases do not load QXLAT90.dll, which
  // DriverTheProcessDoesNotHoldIsLoaded needs to find absent.
  QxvmStubMapDbms("LATE", "QXSAM90.dll");
  RequestBuilder request;
  request.HeldText(BlockField::DbmsName, "TRACE late");
  unsigned char* record = request.Record(DialogField::Size);
  if (c.chosen != nullptr) PutPointer(record, DialogField::DbmsName, request.Keep(c.chosen));
  if (c.record) request.Pointer(BlockField::SecondArgument, record);
  Send(request, DBI_DIALOG_CONNECT);
  EXPECT_EQ(std::vector<std::string>{c.realName}, NamesGivenToTheHost());
  // Upper-casing marks the name that was used. With "trace sample" in the record, the record
  // changes and the block keeps "TRACE late". With an empty name, a null name or no record, the
  // block's own name is used and becomes "TRACE LATE".
  if (c.chosen != nullptr && c.chosen[0] != 0) {
    EXPECT_STREQ("trace SAMPLE", GetPointer<char>(record, DialogField::DbmsName));
    EXPECT_EQ("TRACE late", request.ReadHeldText(BlockField::DbmsName));
  } else {
    EXPECT_EQ("TRACE LATE", request.ReadHeldText(BlockField::DbmsName));
  }
  Shutdown(request);
}

INSTANTIATE_TEST_SUITE_P(Records, DialogConnectNameTest,
                         ::testing::Values(DialogNameCase{true, "trace sample", "SAMPLE"},
                                           DialogNameCase{true, "", "LATE"},
                                           DialogNameCase{true, nullptr, "LATE"},
                                           DialogNameCase{false, nullptr, "LATE"}));

TEST_F(DriverBindingTest, ReportOfALongDialogNameFitsTheErrorText) {
  RequestBuilder request;
  request.HeldText(BlockField::DbmsName, "TRACE SAMPLE");
  std::string longName(300, 'N');
  unsigned char* record = request.Record(DialogField::Size);
  PutPointer(record, DialogField::DbmsName, request.Keep("TRACE " + longName));
  request.Pointer(BlockField::SecondArgument, record);
  Send(request, DBI_DIALOG_CONNECT);
  // The report is cut to 254 characters: "DBMS " takes 5 and leaves room for 249 of the 300
  // letters, so the words after the name are lost. The trace gets the same shortened text.
  std::string message = UnsupportedMessage(longName).substr(0, 254);
  EXPECT_EQ(message, request.ReadHeldText(BlockField::ErrorText));
  EXPECT_EQ(DBI_DIALOG_CONNECT, request.ReadInt(BlockField::Command))
      << "the command code behind the error text is intact";
  EXPECT_EQ(999, request.ReadInt(BlockField::ReturnCode));
  EXPECT_TRUE(SameBytes("\r\n" + BannerBytes() + "\r\n" + message, Trace()));
}

TEST_F(DriverBindingTest, NameWithoutTerminatorInItsRoomIsNotFollowedIntoTheBlock) {
  RequestBuilder request;
  std::string full = "TRACE " + std::string(122, 's');  // all 128 bytes, no terminator
  memcpy(request.Block() + BlockField::DbmsName, full.data(), full.size());
  request.TextPointer(BlockField::LogId, "logid");
  void* logId = request.ReadPointer(BlockField::LogId);
  Send(request, DBI_CONNECT);
  EXPECT_TRUE(NamesGivenToTheHost().empty());
  EXPECT_EQ(0, memcmp(request.Block() + BlockField::DbmsName, full.data(), full.size()))
      << "not upper-cased";
  EXPECT_EQ(logId, request.ReadPointer(BlockField::LogId));
  EXPECT_EQ(999, request.ReadInt(BlockField::ReturnCode));
  EXPECT_EQ(UnsupportedMessage(full), request.ReadHeldText(BlockField::ErrorText))
      << "the name's room and nothing behind it";
}

// A block keeps the driver it was bound to until it is shut down. A later
// connect on it (after a DISCONNECT, say) is served when its DBMS name leads
// to that driver, and refused otherwise, never served by the wrong one.
struct LaterConnectCase {
  const char* firstName;
  const char* laterName;
  const char* nameAfter;  // the later DBMS name in the block afterwards
  const char* refusal;    // the error text; 0 when served
};

class LaterConnectTest : public DriverBindingTest,
                         public ::testing::WithParamInterface<LaterConnectCase> {};

TEST_P(LaterConnectTest, IsServedOnlyByTheDriverItsNameLeadsTo) {
  const LaterConnectCase& c = GetParam();
  SCOPED_TRACE(std::string("'") + c.firstName + "' then '" + c.laterName + "'");
  RequestBuilder request;
  Connect(request, c.firstName);
  Send(request, DBI_DISCONNECT);
  void* context = ContextOf(request);
  ASSERT_NE(nullptr, context);
  Mark();
  Connect(request, c.laterName);
  EXPECT_EQ(c.nameAfter, request.ReadHeldText(BlockField::DbmsName));
  EXPECT_EQ(context, ContextOf(request)) << "the connection keeps its context and its driver";
  std::string heading = "\r\n" + request.Prefix() + "CONNECT TO " + c.nameAfter + ":";
  if (c.refusal == nullptr) {
    EXPECT_EQ(3, SampleDriverRequestCount());
    EXPECT_EQ(0, request.ReadInt(BlockField::ReturnCode));
    EXPECT_TRUE(SameBytes(heading + kTimed, SinceMark()));
  } else {
    EXPECT_EQ(2, SampleDriverRequestCount()) << "not forwarded";
    EXPECT_EQ(999, request.ReadInt(BlockField::ReturnCode));
    EXPECT_EQ(-1, request.ReadInt(BlockField::DbmsReturnCode));
    EXPECT_EQ(c.refusal, request.ReadHeldText(BlockField::ErrorText));
    EXPECT_TRUE(SameBytes(heading + "\r\n" + request.Prefix() + "\r\n Error 999 (rc -1) : " +
                              c.refusal,
                          SinceMark()));
  }
  // The driver it has goes on serving the block, to its shutdown.
  request.Int(BlockField::ReturnCode, 0);
  request.HeldText(BlockField::ErrorText, "");
  Connect(request, c.firstName);
  EXPECT_EQ(0, request.ReadInt(BlockField::ReturnCode));
  Shutdown(request);
  EXPECT_EQ(nullptr, ContextOf(request));
  EXPECT_EQ(0, OutstandingBlocks());
}

INSTANTIATE_TEST_SUITE_P(
    Names, LaterConnectTest,
    ::testing::Values(
        LaterConnectCase{"TRACE SAMPLE", "TRACE SAMPLE", "TRACE SAMPLE", nullptr},
        LaterConnectCase{"TRACE SAMPLE", "trace sample", "trace SAMPLE", nullptr},
        // Another name that the host maps to the same driver.
        LaterConnectCase{"TRACE SAMPLE", "XYZ samples ", "XYZ SAMPLES ", nullptr},
        LaterConnectCase{"TRACE SAMPLE", "TRACE TRACESAMPLE", "TRACE TRACESAMPLE",
                         "DBMS TRACESAMPLE is not supported in your current installation."},
        LaterConnectCase{"TRACE SAMPLE", "TRACE", "TRACE",
                         "DBMS TRACE is not supported in your current installation."},
        LaterConnectCase{"TRACE SAMPLE", "", "",
                         "DBMS \"\" is not supported in your current installation."},
        // A driver that the process does not hold, and one that it does
        // (the host runtime's own module) but that is not the bound one.
        LaterConnectCase{"FOO sample", "TRACE odbc", "TRACE ODBC",
                         "DBMS ODBC cannot replace DBMS SAMPLE before the database interface is "
                         "shut down."},
        LaterConnectCase{"TRACE SAMPLE", "TRACE VM", "TRACE VM",
                         "DBMS VM cannot replace DBMS SAMPLE before the database interface is "
                         "shut down."}));

TEST_F(DriverBindingTest, LaterDialogConnectIsCheckedByTheNameInItsRecord) {
  RequestBuilder request;
  Connect(request);
  unsigned char* record = request.Record(DialogField::Size);
  PutPointer(record, DialogField::DbmsName, request.Keep("trace odbc"));
  PutPointer(record, DialogField::UserId, request.Keep("u2"));
  request.Pointer(BlockField::SecondArgument, record);
  Mark();
  Send(request, DBI_DIALOG_CONNECT);
  EXPECT_STREQ("trace ODBC", GetPointer<char>(record, DialogField::DbmsName));
  EXPECT_EQ(1, SampleDriverRequestCount());
  const std::string message =
      "DBMS ODBC cannot replace DBMS SAMPLE before the database interface is shut down.";
  EXPECT_TRUE(SameBytes("\r\n" + request.Prefix() + "DIALOG CONNECT TO trace ODBC:\r\n" +
                            request.Prefix() + "USERID=u2\r\n" + request.Prefix() +
                            "\r\n Error 999 (rc -1) : " + message,
                        SinceMark()));

  // Without a name in the record the block's own is the one checked.
  PutPointer(record, DialogField::DbmsName, nullptr);
  request.Int(BlockField::ReturnCode, 0);
  Mark();
  Send(request, DBI_DIALOG_CONNECT);
  EXPECT_EQ(0, request.ReadInt(BlockField::ReturnCode));
  EXPECT_EQ(2, SampleDriverRequestCount());
  EXPECT_TRUE(SameBytes("\r\n" + request.Prefix() + "DIALOG CONNECT:\r\n" + request.Prefix() +
                            "USERID=u2" + kTimed,
                        SinceMark()));
  Shutdown(request);
}

TEST_F(DriverBindingTest, TraceFileThatCannotBeOpenedLeavesTheBindingAlone) {
  // The directory does not exist, so opening the trace file fails. The request must still reach
  // the driver, and the shutdown must still free the context.
  QxvmStubSetSetting("database", "DBTraceFile",
                     (TestFilePath("-missing") + "\\no\\trace.log").c_str());
  RequestBuilder request;
  Connect(request);
  EXPECT_NE(nullptr, ContextOf(request));
  EXPECT_EQ(0, request.ReadInt(BlockField::ReturnCode));
  EXPECT_EQ(1, SampleDriverRequestCount());
  Shutdown(request);
  EXPECT_EQ(nullptr, ContextOf(request));
  EXPECT_EQ(0, OutstandingBlocks());
}

// Under code page 932: only whole characters are converted and searched.
class DoubleByteRealDbmsNameTest : public DriverBindingTest,
                                   public ::testing::WithParamInterface<RealNameCase> {};

TEST_P(DoubleByteRealDbmsNameTest, KeepsItsCharacters) {
  // The code page belongs to the process and is not set here, so the tests must run where 932 is
  // active. Elsewhere a byte such as 0x83 would not join with the one after it, and the expected
  // names would be wrong.
  ASSERT_EQ(932u, GetACP());
  const RealNameCase& c = GetParam();
  RequestBuilder request;
  Connect(request, c.dbmsName);
  SCOPED_TRACE(Escaped(c.dbmsName));
  EXPECT_EQ(c.blockAfter, request.ReadHeldText(BlockField::DbmsName));
  if (c.realName == nullptr) {
    EXPECT_TRUE(NamesGivenToTheHost().empty());
  } else {
    EXPECT_EQ(std::vector<std::string>{c.realName}, NamesGivenToTheHost());
  }
}

// In the last row the character 0x83 0x61 ends before "trace", so the upper-cased "TRACE" consists
// of whole characters and the name is refused. In the second row a plain byte search would find
// "TRACE" too, but its "T" is a trail byte, so that name is accepted.
INSTANTIATE_TEST_SUITE_P(
    Names, DoubleByteRealDbmsNameTest,
    ::testing::Values(
        // 0x83 0x61 is one character whose trail byte has the value of "a".
        RealNameCase{"TRACE \x83\x61sample", "TRACE \x83\x61SAMPLE", "\x83\x61SAMPLE"},
        // 0x83 0x54 is one character: what follows is not "TRACE".
        RealNameCase{"TRACE \x83TRACE", "TRACE \x83TRACE", "\x83TRACE"},
        // The trail byte "t" stays lower case; the letters after it are converted.
        RealNameCase{"TRACE x\x83trace", "TRACE X\x83tRACE", "X\x83tRACE"},
        RealNameCase{"TRACE \x83\x61trace", "TRACE \x83\x61TRACE", nullptr}));

}  // namespace
