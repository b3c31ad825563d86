// The entry point and the life of a connection's trace context.

#include <set>
#include <string>

#include "module_entry.h"
#include "support/trace_test.h"

namespace {

// Follows a trace context from the first request, which creates it, through later requests that
// reuse it, to the shutdown that frees it. The tests drive the module's entry point with a request
// block and compare the trace, the block and the recorded calls. Settings and clock readings are
// planted through ModuleHooks before the connect, because they are taken up when the context is
// created. The ModuleImage tests need no connection and inspect the loaded module's exports and
// string table.
class EntryPointTest : public TraceTest {};

TEST_F(EntryPointTest, FirstRequestCreatesContextWritesBannerAndForwards) {
  RequestBuilder request;
  EXPECT_EQ(0, Connect(request));
  EXPECT_NE(nullptr, ContextOf(request));
  EXPECT_EQ(1, SampleDriverRequestCount());
  EXPECT_TRUE(SameBytes(ConnectBytes(request), Trace()));
}

TEST_F(EntryPointTest, NoMemoryForTheContextLeavesEverythingAsTheHostBuiltIt) {
  RequestBuilder request;
  // The block is filled by hand and sent with Dispatch, so that the error text can hold a marker.
  // If the marker survives, not even a failure report was written.
  request.HeldText(BlockField::DbmsName, "TRACE SAMPLE")
      .Command(DBI_CONNECT)
      .HeldText(BlockField::ErrorText, "untouched");
  QxvmStubFailAllocations(1, 0);
  EXPECT_EQ(0, Dispatch(request));
  EXPECT_EQ(nullptr, ContextOf(request));
  EXPECT_EQ(0, SampleDriverRequestCount());
  EXPECT_EQ("", Trace());
  EXPECT_EQ("untouched", request.ReadHeldText(BlockField::ErrorText));
  EXPECT_EQ(0, request.ReadInt(BlockField::ReturnCode));

  // The next request tries again, and this time traces and forwards.
  request.HeldText(BlockField::ErrorText, "");
  // The same block can be sent again because its context pointer is still null, which makes this a
  // first request once more.
  EXPECT_EQ(0, Dispatch(request));
  EXPECT_NE(nullptr, ContextOf(request));
  EXPECT_EQ(1, SampleDriverRequestCount());
  EXPECT_TRUE(SameBytes(ConnectBytes(request), Trace()));
}

TEST_F(EntryPointTest, SettingsAreReadOnceInOrderWithTheirDefaults) {
  RequestBuilder request;
  Connect(request);
  Send(request, DBI_COMMIT);
  std::vector<std::string> expected = {"QXTRACE/LEVEL/3", "QXTRACE/ShowBindings/1",
                                       "QXTRACE/TIMING/1", "QXTRACE/ShowDBINames/0",
                                       "QXTRACE/BUFFER/0", "QXTRACE/CLOCK/0"};
  EXPECT_EQ(expected, ModuleHooks::ProfileReads());
  EXPECT_EQ(1, ModuleHooks::FrequencyCalls());
}

TEST_F(EntryPointTest, TimingOffNeverAsksForTheCounterFrequency) {
  ModuleHooks::SetProfileInt("TIMING", 0);
  RequestBuilder request;
  Connect(request);
  Send(request, DBI_COMMIT);
  EXPECT_EQ(0, ModuleHooks::FrequencyCalls());
  // With timing off, the lines end at the colon although the driver handled both requests.
  EXPECT_TRUE(SameBytes("\r\n" + BannerBytes() + "\r\n" + request.Prefix() +
                            "CONNECT TO TRACE SAMPLE:\r\n" + request.Prefix() + "COMMIT:",
                        Trace()));
}

TEST_F(EntryPointTest, FailedFrequencyQueryFallsBackToTheTickCount) {
  ModuleHooks::FailFrequency(true);
  // One reading is taken before the driver call and one after it: 7003 - 7000 gives the 3
  // milliseconds in the trace.
  ModuleHooks::QueueTickReadings({7000, 7003});
  RequestBuilder request;
  Connect(request);
  EXPECT_TRUE(SameBytes("\r\n" + BannerBytes() + "\r\n" + request.Prefix() +
                            "CONNECT TO TRACE SAMPLE: (3 MilliSeconds)",
                        Trace()));
}

TEST_F(EntryPointTest, ShutdownEndsTheContextAndTheNextRequestStartsAfresh) {
  RequestBuilder request;
  Connect(request);
  EXPECT_EQ(0, Shutdown(request));
  EXPECT_EQ(nullptr, ContextOf(request));
  EXPECT_EQ(0, OutstandingBlocks());
  EXPECT_EQ(0, Balance().badFrees);
  // The file is closed: nothing holds it open.
  HANDLE exclusive = CreateFileA(tracePath.c_str(), GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
  EXPECT_NE(INVALID_HANDLE_VALUE, exclusive);
  CloseHandle(exclusive);

  std::string firstConnection = Trace();
  ModuleHooks::ClearProfile();
  Connect(request);
  EXPECT_EQ(6u, ModuleHooks::ProfileReads().size()) << "settings are read anew";
  EXPECT_TRUE(SameBytes(firstConnection + ConnectBytes(request), Trace()));
  EXPECT_TRUE(Trace().find("SHUTDOWN DATABASE INTERFACE:" + std::string(kTimed)) !=
              std::string::npos);
  Shutdown(request);
}

TEST_F(EntryPointTest, ResultIsZeroWhenTheDriverFails) {
  RequestBuilder request;
  Connect(request);
  DriverAnswer answer = {};
  answer.command = DBI_COMMIT;
  answer.returnCode = -1;
  answer.errorText = "no transaction";
  // The queued answer is meant for the commit. The driver's -1 arrives in the block's return code,
  // while the entry point's own result stays 0, so a host has to read the block to notice a
  // failure.
  SampleDriverQueueAnswer(&answer);
  EXPECT_EQ(0, Send(request, DBI_COMMIT));
  EXPECT_EQ(-1, request.ReadInt(BlockField::ReturnCode));
  Shutdown(request);
}

TEST_F(EntryPointTest, NullRequestBlockIsIgnored) {
  EXPECT_EQ(0, TraceMainDispatcherEntry()(nullptr));
}

// What a host sees of the module without calling it: two exports, and the
// texts of its string table.
std::set<std::string> ExportNames(HMODULE module) {
  // A module handle is the address at which the image is loaded. The header offsets are relative
  // to it, so each one is added to this base.
  unsigned char* base = reinterpret_cast<unsigned char*>(module);
  IMAGE_NT_HEADERS* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  IMAGE_EXPORT_DIRECTORY* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(
      base + nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
  DWORD* names = reinterpret_cast<DWORD*>(base + exports->AddressOfNames);
  std::set<std::string> result;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    result.insert(reinterpret_cast<const char*>(base + names[i]));
  }
  // An export by ordinal alone has no name and would be missing from the set. Equal counts rule
  // that out, so comparing names covers the exports completely.
  EXPECT_EQ(exports->NumberOfNames, exports->NumberOfFunctions);
  return result;
}

TEST(ModuleImage, ExportsExactlyTheDispatcherAndWep) {
  std::set<std::string> expected = {"TraceMainDispatcher", "WEP"};
  EXPECT_EQ(expected, ExportNames(TraceModuleHandle()));
  typedef int32_t(WINAPI * WepFunction)(int32_t);
  WepFunction wep = EntryOf<WepFunction>(TraceModuleHandle(), "WEP");
  ASSERT_NE(nullptr, wep);
  wep(0);
}

TEST(ModuleImage, StringTableHoldsTheModulesTexts) {
  struct {
    UINT id;
    const char* text;
  } cases[] = {
      {100, "Database Trace is Enabled."},
      {101, "Output will be written to file "},
      {102, "Database Trace"},
      {103, "Error creating/opening the specified trace file."},
      {104, "DBMS %s is not supported in your current installation."},
      {105, "DBMS %s cannot replace DBMS %s before the database interface is shut down."},
  };
  for (const auto& c : cases) {
    char text[200] = {};
    LoadStringA(TraceModuleHandle(), c.id, text, sizeof text);
    EXPECT_EQ(std::string(c.text), text) << "resource " << c.id;
  }
}

}  // namespace
