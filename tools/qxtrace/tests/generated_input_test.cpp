// Generated input: no input makes the tool crash, and its memory stays
// bounded however long the input runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "input/line_reader.h"
#include "model/model.h"
#include "parse/trace_parser.h"
#include "report/json_report.h"
#include "report/report_view.h"
#include "report/text_report.h"
#include "support/generated_trace.h"
#include "support/memory_source.h"
#include "support/run_in_process.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qxtrace {
namespace {

TEST(GeneratedInput, NoInputBreaksTheTool) {
  std::mt19937 random(20240613);
  for (int round = 0; round < 1500; ++round) {
    const std::string bytes = Generate(random, 1 + random() % 300);
    for (const bool smallReads : {false, true}) {
      MemorySource source(bytes, smallReads ? 1 + random() % 64 : bytes.size() + 1);
      LineReader reader(source, 1 << 14);
      Model model(Selection(), 1 + random() % 5);
      TraceParser parser(model, 0);
      Line line;
      std::uint64_t lines = 0;
      while (reader.Next(line)) {
        parser.Feed(line);
        ++lines;
      }
      parser.Finish();
      ASSERT_EQ(model.Input().lines, lines);
      TextDecoder decoder(CodePage::kCp932);
      const ReportView view = BuildReportView(model, {"in"}, 5, decoder);
      const nlohmann::json report = nlohmann::json::parse(RenderJson(view));
      ASSERT_EQ(report["summary"]["lines"], lines);
      ASSERT_FALSE(RenderText(view).empty());
    }
  }
}

#ifndef _WIN32
// What a run of the program on generated standard input did.
struct ChildRun {
  int status = 0;
  long peakKiB = 0;  // ru_maxrss: the peak resident memory of the whole run
  std::string out;
  std::string err;
};

// Runs the program with `args`, its standard input written by `write`, in
// at most `addressSpace` bytes of memory (0: no bound).
template <typename Write>
ChildRun RunOnGenerated(std::vector<std::string> args, const Write& write,
                        rlim_t addressSpace = 0) {
  const std::string out = TestTempPath("stdout");
  const std::string err = TestTempPath("stderr");
  int toChild[2];
  EXPECT_EQ(pipe(toChild), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(toChild[0], 0);
    close(toChild[0]);
    close(toChild[1]);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (addressSpace != 0) {
      // One heap for all threads: each heap of its own would take 64 MiB
      // of the address space at once, whatever it holds.
      setenv("MALLOC_ARENA_MAX", "1", 1);
      const rlimit limit{addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv{const_cast<char*>("qxtrace")};
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    execv(QXTRACE_PROGRAM, argv.data());
    _exit(127);
  }
  close(toChild[0]);
  signal(SIGPIPE, SIG_IGN);
  write(toChild[1]);
  close(toChild[1]);
  ChildRun run;
  rusage usage{};
  EXPECT_EQ(wait4(child, &run.status, 0, &usage), child);
  run.peakKiB = usage.ru_maxrss;
  run.out = ReadFileBytes(out);
  run.err = ReadFileBytes(err);
  return run;
}

// On one thread and on sixteen, which parse the stream's chunks while one
// reads it.
TEST(GeneratedInput, MemoryStaysBoundedOnALongInput) {
  for (const char* threads : {"1", "16"}) {
    const ChildRun run = RunOnGenerated({"--json", "-j", threads},
                                        [](int fd) { WriteLongTrace(fd, std::size_t(400) << 20); });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_LT(run.peakKiB, 64 * 1024) << "peak resident KiB, -j " << threads;
  }
}

// Long error texts, statement texts, bind values and DBMS names: each
// kept to its first few KiB, with its length, in the report and in memory.
TEST(GeneratedInput, LongTextsKeepTheirStartWithinBoundedMemory) {
  for (const char* threads : {"1", "4"}) {
    const ChildRun run =
        RunOnGenerated({"--json", "--top", "100", "-j", threads}, WriteLongTextsTrace);
    ASSERT_TRUE(WIFEXITED(run.status));
    ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.err;
    EXPECT_LT(run.peakKiB, 64 * 1024) << "peak resident KiB, -j " << threads;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["errors"].size(), 101u);
    const std::string cut = "\xE2\x80\xA6 (";
    for (const nlohmann::json& group : report["errors"]) {
      const std::string text = group["text"];
      EXPECT_LT(text.size(), 4200u);
      EXPECT_NE(text.find(cut), std::string::npos) << text.substr(0, 40);
    }
    EXPECT_EQ(report["errors"][0]["count"], 50);
    const std::string first = report["errors"][0]["text"];
    EXPECT_EQ(first.substr(first.size() - 23), " (1048578 bytes in all)");
    ASSERT_EQ(report["statements"].size(), 51u);
    for (const nlohmann::json& statement : report["statements"]) {
      EXPECT_LT(statement["fingerprint"].get<std::string>().size(), 4200u);
      EXPECT_LT(statement["example"].get<std::string>().size(), 4200u);
    }
    for (const nlohmann::json& connection : report["connections"]) {
      EXPECT_LT(connection["dbms"].get<std::string>().size(), 4200u);
    }
  }
}

// Memory running out stops the reading: the program says so, writes the
// report of what it read and ends with 1, on one thread and on several.
TEST(GeneratedInput, MemoryRunningOutGivesTheReportOfWhatWasRead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP()
      << "the address sanitizer's shadow memory does not fit under a bound of the address space";
#endif
  for (const char* threads : {"1", "4"}) {
    const ChildRun run = RunOnGenerated(
        {"--json", "-j", threads}, [](int fd) { WriteDistinctStatements(fd, 3000000); },
        rlim_t(256) << 20);
    ASSERT_TRUE(WIFEXITED(run.status))
        << "-j " << threads << ": ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    const std::uint64_t lines = report["summary"]["lines"];
    // The message and the report tell of the same lines, fewer than were written.
    EXPECT_NE(run.err.find("memory ran out after " + std::to_string(lines) + " lines"),
              std::string::npos)
        << run.err;
    EXPECT_GT(lines, 0u);
    EXPECT_LT(lines, 6000000u);
    EXPECT_EQ(report["statements"].size(), std::min<std::uint64_t>(20, lines / 2));
  }
}
#endif

}  // namespace
}  // namespace qxtrace
