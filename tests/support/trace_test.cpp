/*
 * Loads the built module into the test process, sends it request blocks through its dispatcher
 * entry and builds the bytes its trace should hold. The handle and the entry are static locals,
 * found at first use and shared by later tests. SetUp starts the host, driver and hooks afresh and
 * points the trace at a file named after the test; Connect and Shutdown go through Send, which
 * ends in Dispatch.
 */
#include "support/trace_test.h"

#include "byte_text.h"
#include "module_entry.h"

#include <stdio.h>
#include <string.h>

const char kTimed[] = " (0.042 MilliSeconds)";

namespace {

std::string ModuleDirectory() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(0, path, sizeof path);
  std::string directory(path, length);
  return directory.substr(0, directory.find_last_of("\\/") + 1);
}

}  // namespace

HMODULE TraceModuleHandle() {
  static HMODULE module = [] {
    HMODULE loaded = LoadLibraryA((ModuleDirectory() + "QXTRC90.dll").c_str());
    // The hooks go in before any caller gets the handle; a failed load is remembered as null and
    // not tried again.
    if (loaded != 0) ModuleHooks::Install(loaded);
    return loaded;
  }();
  return module;
}

TraceMainDispatcherFunction TraceMainDispatcherEntry() {
  static TraceMainDispatcherFunction entry =
      EntryOf<TraceMainDispatcherFunction>(TraceModuleHandle(), "TraceMainDispatcher");
  return entry;
}

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return "";
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == 0) return;
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

std::string TestFilePath(const std::string& suffix) {
  std::string directory = ModuleDirectory() + "test-output\\";
  CreateDirectoryA(directory.c_str(), 0);
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  // The name of a parameterised test holds slashes, which would otherwise read as folders.
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  }
  return directory + name + suffix;
}

std::string BannerBytes(const std::string& first, const std::string& second) {
  std::string rule = "/*" + std::string(51, '-') + "*/";
  std::string middle = "/*" + std::string(17, ' ') + first + "  ";
  std::string five = second.substr(0, 5);
  // At most the first five characters of `second` appear, right-aligned in five columns. With the
  // default texts the middle line is 2 + 17 + 18 + 2 + 5 = 44 characters, padded to 53; the
  // closing two make 55, as long as the rule.
  middle += std::string(5 - five.size(), ' ') + five;
  middle = middle.substr(0, 53);
  middle += std::string(53 - middle.size(), ' ');
  return rule + "\r\n" + middle + "*/\r\n" + rule;
}

void TraceTest::SetUp() {
  ASSERT_NE(TraceMainDispatcherEntry(), nullptr) << "QXTRC90.dll did not load";
  QxvmStubReset();
  SampleDriverReset();
  ModuleHooks::Reset();
  ModuleHooks::UseSteppingClock(1000000, 1000, 42, 5000, 0);
  tracePath = TestFilePath(".log");
  DeleteFileA(tracePath.c_str());
  QxvmStubSetSetting("database", "DBTraceFile", tracePath.c_str());
  // Taken last, so that what the setup itself took does not count against the test.
  balanceAtStart_ = Balance();
}

void TraceTest::TearDown() {}

int32_t TraceTest::Dispatch(RequestBuilder& request) {
  return TraceMainDispatcherEntry()(request.Block());
}

int32_t TraceTest::Connect(RequestBuilder& request, const std::string& dbmsName) {
  request.HeldText(BlockField::DbmsName, dbmsName);
  return Send(request, DBI_CONNECT);
}

int32_t TraceTest::Shutdown(RequestBuilder& request) {
  return Send(request, DBI_SHUTDOWN_INTERFACE);
}

int32_t TraceTest::Send(RequestBuilder& request, int32_t command) {
  // Only the command changes here; whatever earlier requests left in the block stays for this one.
  request.Command(command);
  return Dispatch(request);
}

std::string TraceTest::ConnectBytes(RequestBuilder& request, const std::string& dbmsName) {
  return "\r\n" + BannerBytes() + "\r\n" + request.Prefix() + "CONNECT TO " + dbmsName + ":" +
         kTimed;
}

HostBalance TraceTest::Balance() {
  HostBalance balance;
  QxvmStubGetBalance(&balance);
  return balance;
}

int TraceTest::OutstandingBlocks() { return Balance().outstanding - balanceAtStart_.outstanding; }

int TraceTest::OutstandingHeapBlocks() {
  return Balance().heapOutstanding - balanceAtStart_.heapOutstanding;
}
