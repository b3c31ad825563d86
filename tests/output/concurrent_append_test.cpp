// Connections of several threads, and of several processes, tracing into
// one file at once: every piece must end up in the file whole, exactly once,
// in its connection's order, nothing may be written over, and every timing
// stands on its own connection's line.
//
// The program is also its own child: with --trace-child or --append-probe it
// plays one process of the cross-process checks.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/child_processes.h"
#include "support/trace_test.h"

namespace {

const int kThreads = 8;
const int kRequestsPerThread = 3000;
const int kProcesses = 3;
const int kRequestsPerProcess = 3000;

std::string PieceText(int connection, int sequence) {
  char text[32];
  snprintf(text, sizeof text, "C%02d-%06d", connection, sequence);
  return text;
}

// The length of the timing suffix " (n.nnn MilliSeconds)" at `at`, or 0.
// The clock is shared by the threads, so the time itself varies.
size_t TimingSuffixLength(const std::string& text, size_t at) {
  size_t i = at;
  if (text.compare(i, 2, " (") != 0) return 0;
  i += 2;
  size_t digits = i;
  while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits || text.compare(i, 1, ".") != 0) return 0;
  for (int d = 0; d < 3; ++d) {
    if (++i >= text.size() || !isdigit(static_cast<unsigned char>(text[i]))) return 0;
  }
  ++i;
  if (text.compare(i, 14, " MilliSeconds)") != 0) return 0;
  return i + 14 - at;
}

// Checks the lines written by `connections` connections of `requests`
// debug messages each, timed: every line "(prefix): Cnn-ssssss" once and in
// its connection's order, each connection with a prefix of its own, and
// each request's timing suffix on its own connection's line: the message's,
// or, when another connection's line came between, a reopened line holding
// the prefix and the suffix alone. Across processes, where block addresses
// may repeat and nothing tells one process of another's writes, only the
// texts are told apart, and a timing may stand on any later line.
::testing::AssertionResult AllPiecesWhole(const std::string& region, int connections, int requests,
                                          bool oneProcess) {
  std::vector<int> last(connections, 0);
  std::vector<std::string> prefixes(connections);
  std::vector<bool> awaitingSuffix(connections, false);
  size_t suffixes = 0;
  size_t lines = 0;
  size_t at = 0;
  if (region.compare(0, 2, "\r\n") != 0)
    return ::testing::AssertionFailure() << "region does not open a line";
  while (at < region.size()) {
    if (region.compare(at, 2, "\r\n") != 0) {
      return ::testing::AssertionFailure()
             << "unexpected bytes at " << at << ": " << Escaped(region.substr(at, 60));
    }
    size_t end = region.find("\r\n", at + 2);
    if (end == std::string::npos) end = region.size();
    std::string token = region.substr(at + 2, end - at - 2);
    at = end;
    size_t close = token.find("): ");
    if (token.empty() || token[0] != '(' || close == std::string::npos) {
      return ::testing::AssertionFailure() << "broken line: " << Escaped(token);
    }
    std::string prefix = token.substr(0, close + 3);
    size_t rest = close + 3;
    int connection = -1;
    if (token.compare(rest, 1, "C") == 0) {
      if (rest + 10 > token.size())
        return ::testing::AssertionFailure() << "broken line: " << Escaped(token);
      connection = atoi(token.substr(rest + 1, 2).c_str());
      int sequence = atoi(token.substr(rest + 4, 6).c_str());
      if (connection < 0 || connection >= connections ||
          token.substr(rest, 10) != PieceText(connection, sequence)) {
        return ::testing::AssertionFailure() << "broken line: " << Escaped(token);
      }
      if (!oneProcess) prefixes[connection] = prefix;
      if (prefixes[connection].empty()) {
        for (const std::string& other : prefixes) {
          if (other == prefix)
            return ::testing::AssertionFailure() << "two connections with " << prefix;
        }
        prefixes[connection] = prefix;
      }
      if (prefix != prefixes[connection]) {
        return ::testing::AssertionFailure()
               << "connection " << connection << "'s text on a line of " << prefix << ": "
               << Escaped(token);
      }
      if (sequence != last[connection] + 1) {
        return ::testing::AssertionFailure() << "connection " << connection << ": piece "
                                             << sequence << " after " << last[connection];
      }
      if (awaitingSuffix[connection] && oneProcess) {
        return ::testing::AssertionFailure() << "connection " << connection << ": request "
                                             << last[connection] << " without its timing";
      }
      last[connection] = sequence;
      awaitingSuffix[connection] = true;
      ++lines;
      rest += 10;
    } else {
      // A reopened line: the prefix of a connection whose timing is due.
      for (int c = 0; c < connections; ++c) {
        if (prefixes[c] == prefix) connection = c;
      }
      if (connection < 0 || !awaitingSuffix[connection] || rest == token.size()) {
        return ::testing::AssertionFailure() << "a line of no request: " << Escaped(token);
      }
    }
    while (rest < token.size()) {
      size_t length = TimingSuffixLength(token, rest);
      if (length == 0 || (oneProcess && rest + length != token.size())) {
        return ::testing::AssertionFailure() << "broken suffix: " << Escaped(token);
      }
      rest += length;
      awaitingSuffix[connection] = false;
      ++suffixes;
    }
  }
  size_t expected = static_cast<size_t>(connections) * requests;
  if (lines != expected || suffixes != expected) {
    return ::testing::AssertionFailure() << lines << " lines and " << suffixes
                                         << " suffixes, expected " << expected << " of each";
  }
  return ::testing::AssertionSuccess();
}

void SendMessages(RequestBuilder& request, int connection, int count) {
  for (int sequence = 1; sequence <= count; ++sequence) {
    std::string text = PieceText(connection, sequence);
    request.Pointer(BlockField::SecondArgument, text.c_str());
    request.Command(DBI_DEBUG_MESSAGE);
    TraceMainDispatcherEntry()(request.Block());
  }
}

class ConcurrentAppendTest : public TraceTest {};

TEST_F(ConcurrentAppendTest, ThreadsWithAConnectionEachKeepEveryPieceWhole) {
  std::vector<RequestBuilder*> requests;
  for (int i = 0; i < kThreads; ++i) {
    requests.push_back(new RequestBuilder());
    Connect(*requests.back());
  }
  SampleDriverSetRecording(0);
  QxvmStubSetLogging(0);
  Mark();
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] { SendMessages(*requests[i], i, kRequestsPerThread); });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(AllPiecesWhole(SinceMark(), kThreads, kRequestsPerThread, true));
  for (RequestBuilder* request : requests) {
    Shutdown(*request);
    delete request;
  }
  EXPECT_EQ(0, OutstandingBlocks());
}

// --- Children ------------------------------------------------------------

TEST_F(ConcurrentAppendTest, ProcessesWithAConnectionEachKeepEveryPieceWhole) {
  // QX_LOAD_IGNORE_PROBE=1 runs the processes all the same, to see what the
  // system does to their pieces.
  char ignore[8] = "";
  GetEnvironmentVariableA("QX_LOAD_IGNORE_PROBE", ignore, sizeof ignore);
  if (strcmp(ignore, "1") != 0 &&
      !SystemAppendsAtomicallyAcrossProcesses(TestFilePath("-probe.log"))) {
    GTEST_SKIP() << "this system does not append atomically across processes (its append-only "
                    "handles are emulated by a size query and a write at that offset), so "
                    "processes sharing one trace file can overwrite each other here";
  }
  // Each child connects, waits for the others, then writes its pieces; the
  // region of the file between the connects and the shutdowns is checked.
  std::vector<DWORD> codes = RunChildren(
      "--trace-child", "\"" + tracePath + "\" " + std::to_string(kRequestsPerProcess), kProcesses);
  for (DWORD code : codes) ASSERT_EQ(0u, code);
  std::string trace = Trace();
  size_t start = trace.find("\r\n(", trace.rfind("CONNECT TO TRACE SAMPLE:"));
  size_t end = trace.find("SHUTDOWN DATABASE INTERFACE:");
  end = trace.rfind("\r\n", end);
  ASSERT_NE(std::string::npos, start);
  EXPECT_TRUE(
      AllPiecesWhole(trace.substr(start, end - start), kProcesses, kRequestsPerProcess, false));
}

int TraceChild(DWORD parent, int index, const char* file, int requests) {
  if (TraceMainDispatcherEntry() == nullptr) return 2;
  ModuleHooks::UseSteppingClock(1000000, 1000, 42, 0, 0);
  QxvmStubSetSetting("database", "DBTraceFile", file);
  QxvmStubSetLogging(0);
  SampleDriverSetRecording(0);
  RequestBuilder request;
  request.HeldText(BlockField::DbmsName, "TRACE SAMPLE").Command(DBI_CONNECT);
  TraceMainDispatcherEntry()(request.Block());
  ChildReadyThenGo(parent, index);
  SendMessages(request, index, requests);
  ChildDoneThenFinish(parent, index);
  request.Command(DBI_SHUTDOWN_INTERFACE);
  TraceMainDispatcherEntry()(request.Block());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "--append-probe") == 0) {
    return AppendProbeChild(strtoul(argv[3], 0, 10), atoi(argv[2]), argv[4]);
  }
  if (argc == 6 && strcmp(argv[1], "--trace-child") == 0) {
    return TraceChild(strtoul(argv[3], 0, 10), atoi(argv[2]), argv[4], atoi(argv[5]));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
