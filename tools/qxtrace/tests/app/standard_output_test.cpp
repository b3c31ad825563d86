// A report that cannot be written ends the run with 1: a full disk is
// named, a pipe whose reader has gone ends it quietly (by the signal, where
// the system sends one, as other tools end).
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
// output and SIGPIPE ignored or not.
Ended RunWithOutput(int out, bool ignorePipeSignal) {
  const std::string errPath = TestTempPath("err");
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, 1);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    signal(SIGPIPE, ignorePipeSignal ? SIG_IGN : SIG_DFL);
    const std::string trace = std::string(QXTRACE_GOLDEN_DIR) + "/module_session.trace";
    execl(QXTRACE_PROGRAM, "qxtrace", "-j", "2", trace.c_str(), static_cast<char*>(nullptr));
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

TEST(ReportOutput, AFullDiskIsNamed) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const Ended ended = RunWithOutput(full, false);
  close(full);
  EXPECT_FALSE(ended.signalled);
  EXPECT_EQ(ended.code, 1);
  EXPECT_EQ(ended.err, "qxtrace: standard output: No space left on device\n");
}

TEST(ReportOutput, AClosedPipeEndsTheRunQuietly) {
  for (const bool ignore : {false, true}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // the reader has gone before the first write
    const Ended ended = RunWithOutput(ends[1], ignore);
    close(ends[1]);
    if (ignore) {
      EXPECT_FALSE(ended.signalled);
      EXPECT_EQ(ended.code, 1);
    } else {
      EXPECT_TRUE(ended.signalled);
      EXPECT_EQ(ended.code, SIGPIPE);
    }
    EXPECT_EQ(ended.err, "") << (ignore ? "SIGPIPE ignored" : "SIGPIPE");
  }
}

}  // namespace
}  // namespace qxtrace
#endif
