// A report (or a line of --follow) that cannot be written ends the run
// with 1: a full disk is named, a pipe whose reader has gone ends it
// quietly (by the signal, where the system sends one, as other tools end).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_in_process.h"

namespace qxtrace {
namespace {

struct Ended {
  bool signalled = false;
  int code = 0;  // the exit code, or the signal
  std::string err;
};

// Runs the program on the module's fixture with `out` as its standard
// output and SIGPIPE ignored or not: a report, or with `follow` the JSON
// lines of --follow.
Ended RunWithOutput(int out, bool ignorePipeSignal, bool follow = false) {
  const std::string errPath = TestTempPath("err");
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, 1);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    signal(SIGPIPE, ignorePipeSignal ? SIG_IGN : SIG_DFL);
    const std::string trace = std::string(QXTRACE_GOLDEN_DIR) + "/module_session.trace";
    if (follow) {
      execl(QXTRACE_PROGRAM, "qxtrace", "--follow", "--intervals", "2", trace.c_str(),
            static_cast<char*>(nullptr));
    } else {
      execl(QXTRACE_PROGRAM, "qxtrace", "-j", "2", trace.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Ended ended;
  ended.signalled = WIFSIGNALED(status);
  ended.code = ended.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  ended.err = ReadFileBytes(errPath);
  return ended;
}

// The report, and the JSON lines of --follow.
TEST(ReportOutput, AFullDiskIsNamed) {
  for (const bool follow : {false, true}) {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const Ended ended = RunWithOutput(full, false, follow);
    close(full);
    EXPECT_FALSE(ended.signalled);
    EXPECT_EQ(ended.code, 1);
    EXPECT_EQ(ended.err, "qxtrace: standard output: No space left on device\n")
        << (follow ? "--follow" : "report");
  }
}

TEST(ReportOutput, AClosedPipeEndsTheRunQuietly) {
  for (const bool follow : {false, true}) {
    for (const bool ignore : {false, true}) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      close(ends[0]);  // the reader has gone before the first write
      const Ended ended = RunWithOutput(ends[1], ignore, follow);
      close(ends[1]);
      const std::string what =
          std::string(follow ? "--follow" : "report") + (ignore ? ", SIGPIPE ignored" : "");
      if (ignore) {
        EXPECT_FALSE(ended.signalled) << what;
        EXPECT_EQ(ended.code, 1) << what;
      } else {
        EXPECT_TRUE(ended.signalled) << what;
        EXPECT_EQ(ended.code, SIGPIPE) << what;
      }
      EXPECT_EQ(ended.err, "") << what;
    }
  }
}

}  // namespace
}  // namespace qxtrace
#endif
