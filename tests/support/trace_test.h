#pragma once
// The fixture of the tests that load the built module the way a host does.
// Before each test the stand-in host, the sample driver and the module's
// hooks start afresh; the trace goes to a file of the test's own, and the
// clock is fixed so that every timed request reads 0.042 MilliSeconds.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "driver_control.h"
#include "host_control.h"
#include "module_hooks.h"
#include "support/bytes_match.h"
#include "support/request_builder.h"

typedef int32_t(WINAPI* TraceMainDispatcherFunction)(void* requestBlock);

// The module, loaded once per process, with its hooks installed.
HMODULE TraceModuleHandle();
TraceMainDispatcherFunction TraceMainDispatcherEntry();

// The bytes of a file, or "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// A path for the current test's own files, in the test output folder.
std::string TestFilePath(const std::string& suffix);

// The three banner lines with the given banner texts, after the leading CR LF.
std::string BannerBytes(const std::string& first = "QX Virtual Machine",
                        const std::string& second = "9.0.3 Build 7012");

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Hands the request to TraceMainDispatcher; returns its result.
  int32_t Dispatch(RequestBuilder& request);
  // The first request of a connection to `dbmsName`: DBI_CONNECT.
  int32_t Connect(RequestBuilder& request, const std::string& dbmsName = "TRACE SAMPLE");
  // DBI_SHUTDOWN_INTERFACE.
  int32_t Shutdown(RequestBuilder& request);
  // Sends `command` with the block as it stands.
  int32_t Send(RequestBuilder& request, int32_t command);

  std::string Trace() const { return ReadFileBytes(tracePath); }
  // What the trace file holds after the connect that Connect made: the
  // leading CR LF, the banner and the connect's own lines.
  std::string ConnectBytes(RequestBuilder& request, const std::string& dbmsName = "TRACE SAMPLE");
  // The trace since the test's own mark (see Mark).
  void Mark() { mark_ = Trace().size(); }
  std::string SinceMark() const { return Trace().substr(mark_); }

  void* ContextOf(RequestBuilder& request) { return request.ReadPointer(BlockField::ContextSlot); }
  HostBalance Balance();
  // Blocks of the host allocator and of the host heaps taken since the test
  // began and not given back.
  int OutstandingBlocks();
  int OutstandingHeapBlocks();

  std::string tracePath;

 private:
  size_t mark_ = 0;
  HostBalance balanceAtStart_ = {};
};

extern const char kTimed[];  // " (0.042 MilliSeconds)"
