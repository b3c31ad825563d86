// Generated input: no input makes the tool crash, and its memory stays
// bounded however long the input runs.
#include <gtest/gtest.h>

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
// On one thread and on sixteen, which parse the stream's chunks while one
// reads it.
TEST(GeneratedInput, MemoryStaysBoundedOnALongInput) {
  for (const char* threads : {"1", "16"}) {
    int toChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(toChild[0], 0);
      close(toChild[0]);
      close(toChild[1]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl(QXTRACE_PROGRAM, "qxtrace", "--json", "-j", threads, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    signal(SIGPIPE, SIG_IGN);
    WriteLongTrace(toChild[1], std::size_t(400) << 20);
    close(toChild[1]);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // ru_maxrss is in KiB: the peak resident memory of the whole run.
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak resident KiB, -j " << threads;
  }
}
#endif

}  // namespace
}  // namespace qxtrace
