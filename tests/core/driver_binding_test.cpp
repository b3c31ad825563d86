// A new connection's banner, the real DBMS name and the binding of the
// real driver, and the report when no driver can be bound.

#include <string>

#include "support/import_hook.h"
#include "support/trace_test.h"

namespace {

const char kUnsupportedFormat[] = "DBMS %s is not supported in your current installation.";

std::string UnsupportedMessage(const std::string& name) {
  return "DBMS " + name + " is not supported in your current installation.";
}

// The real DBMS names that the module asked the host to map, in order.
std::vector<std::string> NamesGivenToTheHost() {
  std::vector<std::string> names;
  HostCall call;
  for (int i = 0; QxvmStubGetCall(i, &call); ++i) {
    if (call.service == kHostDriverModuleName) names.push_back(call.texts[0]);
  }
  return names;
}

class DriverBindingTest : public TraceTest {
 protected:
  // Expects the report of a binding that failed: the request block says so,
  // the trace holds the banner and the message, and the context is gone.
  void ExpectReport(RequestBuilder& request, const std::string& message) {
    EXPECT_EQ(999, request.ReadInt(BlockField::ReturnCode));
    EXPECT_EQ(-1, request.ReadInt(BlockField::DbmsReturnCode));
    EXPECT_EQ(message, request.ReadHeldText(BlockField::ErrorText));
    EXPECT_EQ(nullptr, ContextOf(request));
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
  EXPECT_EQ(2u + 57 + 57 + 55, expected.size());
  Shutdown(request);
}

TEST_F(DriverBindingTest, BannerTextsAreFittedIntoTheirColumns) {
  struct {
    const char* first;
    const char* second;
    const char* line;
  } cases[] = {
      {"", "", "/*                                                   */"},
      {"Runtime", "ab", "/*                 Runtime     ab                    */"},
      {"1234567890123456789", "7.5.0001", "/*                 1234567890123456789  7.5.0        */"},
  };
  for (const auto& c : cases) {
    SetUp();
    QxvmStubSetBannerTexts(c.first, c.second);
    RequestBuilder request;
    Connect(request);
    std::string line = Trace().substr(2 + 57, 57);
    EXPECT_EQ(std::string(c.line) + "\r\n", line) << "banner texts '" << c.first << "', '"
                                                  << c.second << "'";
    Shutdown(request);
  }
}

struct RealNameCase {
  const char* dbmsName;
  const char* blockAfter;    // the DBMS name in the block afterwards
  const char* realName;      // what the host is asked to map; 0 when refused
};

TEST_F(DriverBindingTest, RealDbmsNameIsWhatFollowsTheBlanksUpperCased) {
  const RealNameCase cases[] = {
      {"TRACE SAMPLE", "TRACE SAMPLE", "SAMPLE"},
      {"trace sample", "trace SAMPLE", "SAMPLE"},
      {"TRACE   SAMPLE  ", "TRACE   SAMPLE  ", "SAMPLE  "},
      {"XYZ SAMPLE", "XYZ SAMPLE", "SAMPLE"},
      {" sample", " SAMPLE", "SAMPLE"},
      {"TRACE sampl\xe9", "TRACE SAMPL\xc9", "SAMPL\xc9"},  // the system's upper case of 1252
      {"TRACE", "TRACE", 0},
      {"TRACESAMPLE", "TRACESAMPLE", 0},
      {"TRACE   ", "TRACE   ", 0},
      {"", "", 0},
      {"TRACE TRACE SAMPLE", "TRACE TRACE SAMPLE", 0},
      {"TRACE sampletrace", "TRACE SAMPLETRACE", 0},
      {"TRACE Trace", "TRACE TRACE", 0},
      {" TRACE SAMPLE", " TRACE SAMPLE", 0},
  };
  for (const RealNameCase& c : cases) {
    SetUp();
    RequestBuilder request;
    Connect(request, c.dbmsName);
    SCOPED_TRACE(std::string("DBMS name '") + c.dbmsName + "'");
    EXPECT_EQ(c.blockAfter, request.ReadHeldText(BlockField::DbmsName));
    if (c.realName == 0) {
      EXPECT_TRUE(NamesGivenToTheHost().empty());
      ExpectReport(request, UnsupportedMessage(""));
      EXPECT_EQ("DBMS  is not supported in your current installation.", request.ReadHeldText(0));
    } else {
      EXPECT_EQ(std::vector<std::string>{c.realName}, NamesGivenToTheHost());
      EXPECT_NE(nullptr, ContextOf(request));
      EXPECT_EQ(1, SampleDriverRequestCount());
      Shutdown(request);
    }
  }
}

TEST_F(DriverBindingTest, HostIsAskedWithItsHeapAndLookupValue) {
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
  Connect(request, "TRACE SAMPLE");
  EXPECT_NE(nullptr, ContextOf(request));
  EXPECT_TRUE(SameBytes(first + ConnectBytes(request), Trace()));
  Shutdown(request);
}

TEST_F(DriverBindingTest, NameThatLeadsBackToTheTraceModuleIsNotBound) {
  QxvmStubMapDbms("SAMPLE", "QXTRC90.dll");
  QxvmStubSetDriverEntryName("TraceMainDispatcher");
  RequestBuilder request;
  Connect(request);
  ExpectReport(request, UnsupportedMessage("SAMPLE"));
}

TEST_F(DriverBindingTest, ModuleNameServiceThatFillsNothingFailsTheBinding) {
  QxvmStubMapDbms("SAMPLE", "");
  RequestBuilder request;
  Connect(request);
  ExpectReport(request, UnsupportedMessage("SAMPLE"));
}

LONG loadLibraryCalls = 0;
HMODULE WINAPI CountingLoadLibraryA(LPCSTR name) {
  InterlockedIncrement(&loadLibraryCalls);
  return LoadLibraryA(name);
}

TEST_F(DriverBindingTest, DriverTheProcessHoldsIsNotLoadedAgain) {
  ScopedImportHook hook("kernel32.dll", "LoadLibraryA", reinterpret_cast<void*>(&CountingLoadLibraryA));
  loadLibraryCalls = 0;
  RequestBuilder request;
  Connect(request);  // this test program links the sample driver
  EXPECT_EQ(0, loadLibraryCalls);
  EXPECT_EQ(1, SampleDriverRequestCount());
  Shutdown(request);
}

TEST_F(DriverBindingTest, DriverTheProcessDoesNotHoldIsLoaded) {
  ASSERT_EQ(nullptr, GetModuleHandleA("QXLAT90.dll")) << "another test loaded it first";
  ScopedImportHook hook("kernel32.dll", "LoadLibraryA", reinterpret_cast<void*>(&CountingLoadLibraryA));
  loadLibraryCalls = 0;
  RequestBuilder request;
  Connect(request, "TRACE LATE");
  EXPECT_EQ(1, loadLibraryCalls);
  HMODULE late = GetModuleHandleA("QXLAT90.dll");
  ASSERT_NE(nullptr, late);
  typedef int32_t (*CountFunction)();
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
  EXPECT_TRUE(SameBytes("\r\n" + BannerBytes() + "\r\n" + request.Prefix() +
                            "CONNECT TO TRACE SAMPLE:\r\n" + request.Prefix() +
                            "SHUTDOWN DATABASE INTERFACE:",
                        Trace()));
}

TEST_F(DriverBindingTest, DialogConnectNameComesFromItsRecordWhenItHasOne) {
  struct {
    bool record;
    const char* chosen;  // 0: name pointer 0
    const char* realName;
  } cases[] = {
      {true, "trace sample", "SAMPLE"},
      {true, "", "LATE"},
      {true, 0, "LATE"},
      {false, 0, "LATE"},
  };
  for (const auto& c : cases) {
    SetUp();
    QxvmStubMapDbms("LATE", "QXSAM90.dll");
    RequestBuilder request;
    request.HeldText(BlockField::DbmsName, "TRACE late");
    unsigned char* record = request.Record(DialogField::Size);
    if (c.chosen != 0) PutPointer(record, DialogField::DbmsName, request.Keep(c.chosen));
    if (c.record) request.Pointer(BlockField::SecondArgument, record);
    Send(request, DBI_DIALOG_CONNECT);
    EXPECT_EQ(std::vector<std::string>{c.realName}, NamesGivenToTheHost());
    if (c.chosen != 0 && c.chosen[0] != 0) {
      EXPECT_STREQ("trace SAMPLE", GetPointer<char>(record, DialogField::DbmsName));
      EXPECT_EQ("TRACE late", request.ReadHeldText(BlockField::DbmsName));
    } else {
      EXPECT_EQ("TRACE LATE", request.ReadHeldText(BlockField::DbmsName));
    }
    Shutdown(request);
  }
}

TEST_F(DriverBindingTest, ReportOfALongDialogNameFitsTheErrorText) {
  RequestBuilder request;
  request.HeldText(BlockField::DbmsName, "TRACE SAMPLE");
  std::string longName(300, 'N');
  unsigned char* record = request.Record(DialogField::Size);
  PutPointer(record, DialogField::DbmsName, request.Keep("TRACE " + longName));
  request.Pointer(BlockField::SecondArgument, record);
  Send(request, DBI_DIALOG_CONNECT);
  std::string message = UnsupportedMessage(longName).substr(0, 254);
  EXPECT_EQ(message, request.ReadHeldText(BlockField::ErrorText));
  EXPECT_EQ(67, request.ReadInt(BlockField::Command))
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
}

TEST_F(DriverBindingTest, TraceFileThatCannotBeOpenedLeavesTheBindingAlone) {
  QxvmStubSetSetting("database", "DBTraceFile", (TestFilePath("-missing") + "\\no\\trace.log").c_str());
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
TEST_F(DriverBindingTest, DoubleByteNamesKeepTheirCharacters) {
  ASSERT_EQ(932u, GetACP());
  const RealNameCase cases[] = {
      // 0x83 0x61 is one character whose trail byte has the value of "a".
      {"TRACE \x83\x61sample", "TRACE \x83\x61SAMPLE", "\x83\x61SAMPLE"},
      // 0x83 0x54 is one character: what follows is not "TRACE".
      {"TRACE \x83TRACE", "TRACE \x83TRACE", "\x83TRACE"},
      // the trail byte "t" stays lower case; the letters after it are converted
      {"TRACE x\x83trace", "TRACE X\x83tRACE", "X\x83tRACE"},
      {"TRACE \x83\x61trace", "TRACE \x83\x61TRACE", 0},
  };
  for (const RealNameCase& c : cases) {
    SetUp();
    RequestBuilder request;
    Connect(request, c.dbmsName);
    SCOPED_TRACE(Escaped(c.dbmsName));
    EXPECT_EQ(c.blockAfter, request.ReadHeldText(BlockField::DbmsName));
    if (c.realName == 0) {
      EXPECT_TRUE(NamesGivenToTheHost().empty());
    } else {
      EXPECT_EQ(std::vector<std::string>{c.realName}, NamesGivenToTheHost());
    }
  }
}

}  // namespace
