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

// Pieces that real traces hold, glued at random: prefixes, titles, texts,
// suffixes, error lines, banner lines, damage.
const std::vector<std::string> kPieces = {
    "(3012ab40): ", "(d01640): ", "(5): ", "(zz): ", "COMMIT:", "PREPARE:", "EXECUTE:", "FETCH NEXT:",
    "CONNECT TO TRACE ODBC:", "DIALOG CONNECT TO x:", " UNIQUE KEY CHECK:", "BLOB READ: COLUMN= TABLE= CLAUSE=",
    "PREPARE WITH BIND VARIABLES:", "SHUTDOWN DATABASE INTERFACE:", "EXECUTE REMOTE PROCEDURE: P", " TYPE LONG ",
    "SELECT * FROM T WHERE A IN (1, 2) AND B = 'x''y' -- c", "/* open comment", "'unterminated", "\t", "\tID=1:2=3",
    " (0.042 MilliSeconds)", " (12 MilliSeconds)", " (0.18446744073709551574 MilliSeconds)", " LENGTH=10",
    "(DBI_COMMIT)", "()", "(DBI_BIND_FOR_INPUT_PARMS)", " Error -1 (rc 5) : x : y", " Error 100 ", "^ 3 Rows Affected ",
    "^ 2 Columns ", "VCHAR Length=1 ID=P *v*", "LONG Length=4 ID=Q (NULL)", "3 Bind Columns", "USERID=u",
    "/*---------------------------------------------------*/", "/*                 QX Virtual Machine  9.0.3         */",
    "DBMS X is not supported in your current installation.", std::string("\0\0", 2), "\x81\x82\xff", "\r", "\n",
    "\r\n", "\r\n", "\r\n", "\r\n",
};

std::string Generate(std::mt19937& random, std::size_t pieces) {
  std::string bytes;
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> damage(0, 99);
  for (std::size_t i = 0; i < pieces; ++i) {
    bytes += kPieces[pick(random)];
    if (damage(random) == 0 && !bytes.empty()) bytes[random() % bytes.size()] = static_cast<char>(random());
    if (damage(random) == 1) bytes.append(20000 + random() % 50000, 'x');  // an overlong line
  }
  return bytes;
}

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
// Writes about `total` bytes of a busy trace to `fd`: ten connections, a
// hundred statement shapes with literals that never repeat, fetches,
// errors, damage, and one line of 40 MB.
void WriteLongTrace(int fd, std::size_t total) {
  std::mt19937 random(5);
  std::size_t written = 0;
  std::string chunk;
  std::uint64_t serial = 0;
  while (written < total) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      const unsigned connection = random() % 10;
      const std::string prefix = "\r\n(" + std::to_string(0x3012ab40 + connection * 0x400) + "): ";
      chunk += prefix + "PREPARE:" + prefix + "SELECT C" + std::to_string(random() % 100) + " FROM T WHERE ID = " +
               std::to_string(++serial) + " AND NAME = 'n" + std::to_string(serial) + "' (0.042 MilliSeconds)";
      for (unsigned row = random() % 5; row > 0; --row) {
        chunk += prefix + "FETCH NEXT: (0." + std::to_string(100 + random() % 900) + " MilliSeconds)" + prefix +
                 "\tID=" + std::to_string(serial) + "\tNAME=n" + std::to_string(serial);
      }
      if (random() % 50 == 0) chunk += prefix + "\r\n Error -1 (rc " + std::to_string(random() % 20) + ") : failed";
      if (random() % 100 == 0) chunk += "\r\ngarbage " + std::to_string(serial);
    }
    if (written == 0) chunk += "\r\n" + std::string(40u << 20, 'y');
    for (std::size_t at = 0; at < chunk.size();) {
      const ssize_t count = write(fd, chunk.data() + at, chunk.size() - at);
      if (count <= 0) return;
      at += static_cast<std::size_t>(count);
    }
    written += chunk.size();
  }
}

TEST(GeneratedInput, MemoryStaysBoundedOnALongInput) {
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
    execl(QXTRACE_PROGRAM, "qxtrace", "--json", static_cast<char*>(nullptr));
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
  EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak resident KiB";
}
#endif

}  // namespace
}  // namespace qxtrace
