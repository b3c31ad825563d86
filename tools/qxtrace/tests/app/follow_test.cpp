// qxtrace --follow where a person watches it: in a terminal (tmux), while
// the test appends to the trace, truncates it and replaces it, reading the
// screen with capture-pane; and without a terminal, where it writes JSON
// lines, in bounded memory however much it reads.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "report/text_table.h"
#include "support/generated_trace.h"
#include "support/golden_cases.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

const std::string kGolden = QXTRACE_GOLDEN_DIR;
const std::string kProgram = QXTRACE_PROGRAM;
const std::string kA = "(3012c000): ";

void Append(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Returns the output of a shell command.
std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// Waits until `done()`, for at most a minute (a loaded machine is slow,
// never wrong); returns whether it came.
bool WaitUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// A tmux server of the test's own, with one window running `command`; the
// window stays after the command ends, with what it wrote and its exit code.
class Terminal {
 public:
  Terminal(int columns, int rows, const std::string& command) {
    // A socket's path has room for about a hundred bytes: a folder of its own in /tmp.
    char folder[] = "/tmp/qxtrace-tmux-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    tmux_ = "env -u TMUX tmux -S " + Quoted(folder_ + "/socket") + " ";
    const std::string run = command + "; echo qxtrace-exit=$?; sleep 600";
    started_ = std::system((tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " +
                            std::to_string(rows) + " " + Quoted(run))
                               .c_str()) == 0;
  }
  ~Terminal() {
    if (folder_.empty()) return;
    std::system((tmux_ + "kill-server 2>/dev/null").c_str());
    std::system(("rm -rf " + Quoted(folder_)).c_str());
  }
  bool Started() const { return started_; }
  // Returns the window as a person sees it, or with `history` all it showed
  // since the start; `joined` joins a line that wrapped for being too long.
  std::string Screen(bool history = false, bool joined = false) const {
    return Output(tmux_ + "capture-pane -p -t 0" + (history ? " -S -" : "") +
                  (joined ? " -J" : ""));
  }
  void Keys(const std::string& keys) const {
    std::system((tmux_ + "send-keys -t 0 " + keys).c_str());
  }
  void Resize(int columns, int rows) const {
    std::system(
        (tmux_ + "resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows))
            .c_str());
  }
  // Waits until the window shows what `shows` looks for; returns whether it came.
  bool WaitFor(const std::function<bool(const std::string&)>& shows, std::string& screen) const {
    return WaitUntil([&] {
      screen = Screen();
      return shows(screen);
    });
  }

 private:
  std::string folder_;
  std::string tmux_;
  bool started_ = false;
};

// Returns the last figure of the screen's line whose text begins, after its
// indent, with `label`: "Requests" gives the requests in all.
std::string Figure(const std::string& screen, const std::string& label) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, label.size(), label) != 0) continue;
    const std::size_t end = line.find_last_not_of(' ');
    const std::size_t last = line.find_last_of(' ', end);
    return line.substr(last + 1, end - last);
  }
  return std::string();
}

// Returns the screen's line that holds `text`.
std::string LineWith(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) return line;
  }
  return std::string();
}

// Returns how many rows the table under the screen's title that begins
// with `title` shows (its heading aside).
int TableRows(const std::string& screen, const std::string& title) {
  std::istringstream lines(screen);
  int rows = -2;  // the title and the table's heading
  for (std::string line; std::getline(lines, line);) {
    if (rows == -2 && line.rfind(title, 0) != 0) continue;
    if (line.empty()) break;
    ++rows;
  }
  return rows;
}

std::string Lookups(int count) {
  std::string bytes;
  for (int key = 0; key < count; ++key) {
    bytes += "\r\n" + kA + "PREPARE:\r\n" + kA +
             "SELECT NAME FROM EMP WHERE ID = " + std::to_string(key) +
             " (0.100 MilliSeconds)\r\n" + kA + "DESCRIBE: (0.020 MilliSeconds)\r\n" + kA +
             "FETCH NEXT: (0.010 MilliSeconds)\r\n" + kA + "\tNAME=N" + std::to_string(key) +
             "\r\n" + kA + "FETCH NEXT: (0.005 MilliSeconds)\r\n" + kA + "\r\n Error 100 ";
  }
  return bytes;
}

// Commits, each line ended.
std::string Commits(int count, const char* ms) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += kA + "COMMIT: (" + ms + " MilliSeconds)\r\n";
  return bytes;
}

// What the module's fixture shows while its last request on each of its
// three connections is still open: 48 requests.
TEST(FollowOnATerminal, ShowsWhatTheHostAppends) {
  const std::string trace = TestTempPath("followed.trace");
  WriteFileBytes(trace, ReadFileBytes(kGolden + "/module_session.trace"));
  Terminal terminal(100, 40, Quoted(kProgram) + " --follow " + Quoted(trace));
  ASSERT_TRUE(terminal.Started()) << "tmux could not start (Debian's package tmux)";
  std::string screen;
  ASSERT_TRUE(
      terminal.WaitFor([](const std::string& s) { return Figure(s, "Requests") == "48"; }, screen))
      << screen;
  EXPECT_EQ(Figure(screen, "Driver time (ms)"), "1.764") << screen;
  EXPECT_EQ(Figure(screen, "Errors"), "6");
  EXPECT_NE(LineWith(screen, "Findings so far"), "") << screen;

  // 25 lookups in a row on a new connection: 99 more requests complete
  // (the last waits for the connection's next), 24 runs end and their row
  // is a finding; the 25th run is open, and the view counts it as far as
  // it went.
  Append(trace, Lookups(25));
  ASSERT_TRUE(
      terminal.WaitFor([](const std::string& s) { return Figure(s, "Requests") == "147"; }, screen))
      << screen;
  EXPECT_EQ(Figure(screen, "Driver time (ms)"), "5.134") << screen;
  const std::string lookup = LineWith(screen, "SELECT NAME FROM EMP WHERE ID = ?");
  EXPECT_NE(lookup.find("  3.370  "), std::string::npos) << screen;
  EXPECT_NE(lookup.find("  25  "), std::string::npos) << screen;
  const std::string finding = LineWith(screen, "n_plus_one");
  EXPECT_NE(finding.find(" 24 "), std::string::npos) << screen;
  EXPECT_NE(finding.find("3012c000"), std::string::npos) << screen;

  // A smaller window: once redrawn, the view fits it, no line wrapped.
  terminal.Resize(50, 12);
  ASSERT_TRUE(terminal.WaitFor(
      [](const std::string& s) {
        const std::string first = s.substr(0, s.find('\n'));
        return first.rfind("qxtrace --follow", 0) == 0 && first.size() > 3 &&
               first.compare(first.size() - 3, 3, "\xE2\x80\xA6") == 0;
      },
      screen))
      << screen;
  std::istringstream lines(terminal.Screen(false, true));
  int rows = 0;
  for (std::string line; std::getline(lines, line); ++rows)
    EXPECT_LE(DisplayWidth(line), 50u) << line;
  EXPECT_LE(rows, 12);
  EXPECT_NE(LineWith(screen, "Requests"), "") << screen;
  // The statements' title counts the rows the window has room for.
  EXPECT_EQ(LineWith(screen, "Statements by total time")
                .rfind("Statements by total time (top " +
                           std::to_string(TableRows(screen, "Statements")) + " of 9;",
                       0),
            0u)
      << screen;

  // q: the report of everything, the open requests closed, and exit code 0.
  terminal.Keys("q");
  ASSERT_TRUE(terminal.WaitFor(
      [](const std::string& s) { return s.find("qxtrace-exit=") != std::string::npos; }, screen))
      << screen;
  EXPECT_NE(screen.find("qxtrace-exit=0"), std::string::npos) << screen;
  const std::string report = terminal.Screen(true);
  EXPECT_EQ(Figure(report, "Requests"), "151") << report;
  EXPECT_NE(report.find("Findings: what to fix (1; times in ms)"), std::string::npos) << report;
}

// Returns the lines of the screen from the one that begins with `first`
// (after its indent) to the next empty line.
std::vector<std::string> LinesFrom(const std::string& screen, const std::string& first) {
  std::vector<std::string> found;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (found.empty() && line.find(first) == std::string::npos) continue;
    if (line.empty()) break;
    found.push_back(line);
  }
  return found;
}

// A narrow window: the totals' columns get shorter headings and labels,
// then fewer columns, and every table's columns are as wide as the rows
// shown need, before anything is cut; every figure shown is whole.
TEST(FollowOnATerminal, ANarrowWindowShowsWholeFigures) {
  const std::string trace = TestTempPath("narrow.trace");
  WriteFileBytes(trace, ReadFileBytes(kGolden + "/module_session.trace"));
  Terminal terminal(40, 10, Quoted(kProgram) + " --follow " + Quoted(trace));
  ASSERT_TRUE(terminal.Started()) << "tmux could not start (Debian's package tmux)";
  std::string screen;
  ASSERT_TRUE(
      terminal.WaitFor([](const std::string& s) { return Figure(s, "Requests") == "48"; }, screen))
      << screen;
  EXPECT_EQ(Figure(screen, "Time (ms)"), "1.764") << screen;
  EXPECT_EQ(Figure(screen, "Errors"), "6") << screen;
  const std::vector<std::string> totals = LinesFrom(screen, "In all");
  ASSERT_EQ(totals.size(), 4u) << screen;
  for (const std::string& line : totals) {
    EXPECT_EQ(line.find("\xE2\x80\xA6"), std::string::npos) << screen;
    EXPECT_LE(DisplayWidth(line), 40u) << line;
  }

  // 60 columns: both rates and the total, under shorter headings, and the
  // commands with every column.
  terminal.Resize(60, 24);
  ASSERT_TRUE(terminal.WaitFor(
      [](const std::string& s) { return Figure(s, "Driver time (ms)") == "1.764"; }, screen))
      << screen;
  const std::vector<std::string> wider = LinesFrom(screen, "In all");
  ASSERT_EQ(wider.size(), 4u) << screen;
  EXPECT_NE(wider[0].find("/s"), wider[0].rfind("/s")) << "two columns of rates: " << screen;
  for (const std::string& line : wider)
    EXPECT_EQ(line.find("\xE2\x80\xA6"), std::string::npos) << screen;
  const std::vector<std::string> commands = LinesFrom(screen, "Commands");
  ASSERT_GE(commands.size(), 3u) << screen;
  EXPECT_EQ(commands[1].substr(commands[1].size() - 3), "Max") << screen;
  for (const std::string& line : commands)
    EXPECT_EQ(line.find("\xE2\x80\xA6"), std::string::npos) << screen;
  std::istringstream lines(terminal.Screen(false, true));
  for (std::string line; std::getline(lines, line);) EXPECT_LE(DisplayWidth(line), 60u) << line;
  terminal.Keys("q");
}

// A watcher started before the host: the view says it waits, then reads
// the file once it is there.
TEST(FollowOnATerminal, WaitsForAFileThatDoesNotExistYet) {
  const std::string trace = TestTempPath("later.trace");
  std::remove(trace.c_str());
  Terminal terminal(240, 30, Quoted(kProgram) + " --follow " + Quoted(trace));
  ASSERT_TRUE(terminal.Started()) << "tmux could not start (Debian's package tmux)";
  std::string screen;
  ASSERT_TRUE(terminal.WaitFor(
      [](const std::string& s) {
        return s.find("does not exist yet: waiting for it to be created") != std::string::npos &&
               Figure(s, "Requests") == "0";
      },
      screen))
      << screen;
  WriteFileBytes(trace, ReadFileBytes(kGolden + "/module_session.trace"));
  ASSERT_TRUE(
      terminal.WaitFor([](const std::string& s) { return Figure(s, "Requests") == "48"; }, screen))
      << screen;
  EXPECT_NE(LineWith(screen, "later.trace was created: reading it"), "") << screen;
  terminal.Keys("q");
  ASSERT_TRUE(terminal.WaitFor(
      [](const std::string& s) { return s.find("qxtrace-exit=") != std::string::npos; }, screen))
      << screen;
  EXPECT_NE(screen.find("qxtrace-exit=0"), std::string::npos) << screen;
  EXPECT_EQ(Figure(terminal.Screen(true), "Requests"), "51");
}

TEST(FollowOnATerminal, StartsAgainWhenTheFileIsTruncatedOrReplaced) {
  const std::string trace = TestTempPath("rotated.trace");
  WriteFileBytes(trace, Commits(10, "1.000"));
  // Wide enough for the notices, which name the file.
  Terminal terminal(240, 30, Quoted(kProgram) + " --follow " + Quoted(trace));
  ASSERT_TRUE(terminal.Started()) << "tmux could not start (Debian's package tmux)";
  std::string screen;
  ASSERT_TRUE(
      terminal.WaitFor([](const std::string& s) { return Figure(s, "Requests") == "9"; }, screen))
      << screen;

  // Truncated, then written again: the reading before ends (its open
  // request completes) and the file is read from its start.
  WriteFileBytes(trace, Commits(3, "2.000"));
  ASSERT_TRUE(
      terminal.WaitFor([](const std::string& s) { return Figure(s, "Requests") == "12"; }, screen))
      << screen;
  EXPECT_NE(LineWith(screen, "was truncated: read again from its start (reading 2)"), "") << screen;
  EXPECT_EQ(Figure(screen, "Driver time (ms)"), "14.000") << screen;

  // Replaced, as a rotation does: another file moved to its name.
  const std::string next = TestTempPath("rotated.next");
  WriteFileBytes(next, Commits(5, "3.000"));
  ASSERT_EQ(std::rename(next.c_str(), trace.c_str()), 0);
  ASSERT_TRUE(
      terminal.WaitFor([](const std::string& s) { return Figure(s, "Requests") == "17"; }, screen))
      << screen;
  EXPECT_NE(LineWith(screen, "was replaced by another file: read from its start (reading 3)"), "")
      << screen;

  // Ctrl-C as q.
  terminal.Keys("C-c");
  ASSERT_TRUE(terminal.WaitFor(
      [](const std::string& s) { return s.find("qxtrace-exit=") != std::string::npos; }, screen))
      << screen;
  EXPECT_NE(screen.find("qxtrace-exit=0"), std::string::npos) << screen;
  const std::string report = terminal.Screen(true);
  EXPECT_EQ(Figure(report, "Files"), "3") << report;
  EXPECT_EQ(Figure(report, "Requests"), "18") << report;
}

// ---- Without a terminal

// The program with its standard output to a file, and its peak memory.
class Child {
 public:
  explicit Child(std::vector<std::string> args) : out_(TestTempPath("follow.jsonl")) {
    WriteFileBytes(out_, "");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(open(out_.c_str(), O_WRONLY), 1);
      std::vector<char*> argv{const_cast<char*>("qxtrace")};
      for (std::string& arg : args) argv.push_back(&arg[0]);
      argv.push_back(nullptr);
      execv(kProgram.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The lines written so far, each whole.
  std::vector<nlohmann::ordered_json> Lines() const {
    std::vector<nlohmann::ordered_json> lines;
    std::istringstream text(ReadFileBytes(out_));
    for (std::string line; std::getline(text, line);) {
      // A line still being written is for the next look.
      if (!text.eof()) lines.push_back(nlohmann::ordered_json::parse(line));
    }
    return lines;
  }
  // Asks it to stop as Ctrl-C does; returns its exit status.
  int Stop(long& peakKiB) {
    kill(pid_, SIGINT);
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    ended_ = true;
    peakKiB = usage.ru_maxrss;
    return status;
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> names;
  for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
  return names;
}

TEST(FollowWithoutATerminal, WritesAJsonLineAnIntervalAndTheReportAtTheEnd) {
  const std::string trace = TestTempPath("followed.trace");
  WriteFileBytes(trace, ReadFileBytes(kGolden + "/module_session.trace"));
  Child child({"--follow", trace});
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<nlohmann::ordered_json> lines = child.Lines();
    return !lines.empty() && lines.back().contains("running") &&
           lines.back()["running"]["requests"] == 48;
  }));
  Append(trace, Lookups(25));
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<nlohmann::ordered_json> lines = child.Lines();
    return !lines.empty() && lines.back().contains("running") &&
           lines.back()["running"]["requests"] == 147;
  }));
  long peakKiB = 0;
  const int status = child.Stop(peakKiB);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::vector<nlohmann::ordered_json> lines = child.Lines();
  ASSERT_GE(lines.size(), 3u);
  // Every interval numbered in turn, its figures adding up to the running ones.
  std::uint64_t requests = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["interval"], i + 1);
    requests += lines[i]["last"]["requests"].get<std::uint64_t>();
    EXPECT_EQ(lines[i]["running"]["requests"], requests);
  }
  const nlohmann::ordered_json& line = lines[lines.size() - 2];
  using Names = std::vector<std::string>;
  EXPECT_EQ(Keys(line), (Names{"interval", "file", "readings", "restarted", "bytes", "last",
                               "running", "statements", "findings"}));
  EXPECT_EQ(Keys(line["last"]), (Names{"seconds", "requests", "total_ms", "errors",
                                       "requests_per_s", "ms_per_s", "errors_per_s"}));
  EXPECT_EQ(Keys(line["running"]),
            (Names{"seconds", "requests", "total_ms", "errors", "requests_per_s", "ms_per_s",
                   "errors_per_s", "connections", "statements"}));
  EXPECT_EQ(Keys(line["statements"][0]), (Names{"fingerprint", "count", "total_ms", "p95_ms"}));
  EXPECT_EQ(line["findings"][0]["kind"], "n_plus_one");
  EXPECT_EQ(line["bytes"], ReadFileBytes(trace).size());
  // The last line is the report of the whole file.
  const RunResult whole = RunInProcess({trace, "--json"});
  EXPECT_EQ(lines.back(),
            nlohmann::ordered_json({{"report", nlohmann::ordered_json::parse(whole.out)}}));
}

// Following a file takes the options a report takes (the filters, the
// code page, --top, the findings' thresholds): on every golden fixture, the
// report it ends with is the fixture's golden JSON report.
TEST(FollowWithoutATerminal, EndsWithTheReportOfEachGoldenCase) {
  const std::vector<GoldenCase> cases = LoadGoldenCases();
  std::vector<std::FILE*> runs;
  for (const GoldenCase& golden : cases) {
    std::string command = Quoted(kProgram) + " --follow --intervals 1";
    for (const std::string& arg : golden.args) command += " " + Quoted(arg);
    runs.push_back(popen(command.c_str(), "r"));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_NE(runs[i], nullptr) << cases[i].name;
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, runs[i])) > 0;)
      out.append(buffer, got);
    EXPECT_EQ(pclose(runs[i]), 0) << cases[i].name;
    ASSERT_GE(out.size(), 2u) << cases[i].name;
    const std::size_t last = out.rfind('\n', out.size() - 2);
    EXPECT_EQ(
        nlohmann::ordered_json::parse(out.substr(last == std::string::npos ? 0 : last + 1)),
        nlohmann::ordered_json(
            {{"report", nlohmann::ordered_json::parse(ReadFileBytes(cases[i].Expected(true)))}}))
        << cases[i].name;
  }
}

// A batch that prepares once and executes 5,000 times is one statement
// run, open for as long as the batch goes on: each line shows it with what
// its requests took so far, not "statements: 0".
TEST(FollowWithoutATerminal, ShowsARunThatHasNotEnded) {
  const std::string trace = TestTempPath("batch.trace");
  std::string batch =
      kA + "PREPARE:\r\n" + kA + "INSERT INTO T VALUES (1) (0.500 MilliSeconds)\r\n";
  for (int i = 0; i < 5000; ++i) batch += kA + "EXECUTE: (2.000 MilliSeconds)\r\n";
  WriteFileBytes(trace, batch);
  Child child({"--follow", trace});
  // The prepare and 4,999 executes are complete; the last waits for the
  // connection's next line.
  nlohmann::ordered_json line;
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<nlohmann::ordered_json> lines = child.Lines();
    if (lines.empty() || !lines.back().contains("running")) return false;
    line = lines.back();
    return line["running"]["requests"] == 5000;
  }));
  EXPECT_EQ(line["running"]["total_ms"], 9998.5);
  EXPECT_EQ(line["running"]["statements"], 1);
  ASSERT_EQ(line["statements"].size(), 1u) << line.dump();
  EXPECT_EQ(line["statements"][0]["fingerprint"], "INSERT INTO T VALUES (?)");
  EXPECT_EQ(line["statements"][0]["count"], 1);
  EXPECT_EQ(line["statements"][0]["total_ms"], 9998.5);
  long peakKiB = 0;
  const int status = child.Stop(peakKiB);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The report closes the run with its last execute.
  const nlohmann::ordered_json report = child.Lines().back()["report"];
  EXPECT_EQ(report["statements"][0]["total_ms"], 10000.5);
  EXPECT_EQ(report["statements"][0]["executions"], 5000);
}

TEST(FollowWithoutATerminal, MemoryStaysBoundedHoweverMuchItReads) {
  const std::string trace = TestTempPath("long.trace");
  WriteFileBytes(trace, "");
  Child child({"--follow", trace});
  {
    const int fd = open(trace.c_str(), O_WRONLY | O_APPEND);
    WriteLongTrace(fd, std::size_t(300) << 20);
    close(fd);
  }
  const std::uint64_t size = ReadFileBytes(trace).size();
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<nlohmann::ordered_json> lines = child.Lines();
    return !lines.empty() && lines.back().contains("bytes") && lines.back()["bytes"] == size;
  }));
  long peakKiB = 0;
  const int status = child.Stop(peakKiB);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(peakKiB, 64 * 1024) << "peak resident KiB";
}

TEST(FollowWithoutATerminal, RefusesWhatItCannotFollow) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--follow", "-"},
                                               {"--follow", "a.trace.gz"},
                                               {"--follow", "a.trace", "b.trace"},
                                               {"--follow", "--jsonl", "x.jsonl", "a.trace"}}) {
    const RunResult result = RunInProcess(args);
    EXPECT_EQ(result.code, 2) << args.back();
    EXPECT_NE(result.err.find("--follow"), std::string::npos) << result.err;
  }
  // A named pipe or a device: nothing there stays to be read again (a
  // pipe opens without waiting for a writer, to be refused).
  const std::string pipe = TestTempPath("named.pipe");
  std::remove(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& [path, what] :
       {std::pair<std::string, std::string>{pipe, "a named pipe"}, {"/dev/null", "a device"}}) {
    const RunResult result = RunInProcess({"--follow", path});
    EXPECT_EQ(result.code, 2) << path;
    EXPECT_EQ(result.err, "qxtrace --follow: " + path + " is " + what +
                              ", not a file (qxtrace without --follow reads it)\n");
  }
  std::remove(pipe.c_str());
}

// A file that does not exist yet is waited for, as the lines go on; it
// says so at once. Stopped before it came, it names it, with no report.
TEST(FollowWithoutATerminal, WaitsForAFileThatDoesNotExistYet) {
  const std::string missing = TestTempPath("never.trace");
  std::remove(missing.c_str());
  const std::string err = TestTempPath("never.err");
  const std::string out = Output(Quoted(kProgram) + " --follow --intervals 2 " + Quoted(missing) +
                                 " 2>" + Quoted(err) + "; echo code=$?");
  EXPECT_EQ(ReadFileBytes(err),
            "qxtrace --follow: " + missing +
                " does not exist yet: waiting for it to be created\nqxtrace: " + missing +
                ": does not exist; it was waited for, and nothing was read\n");
  std::istringstream lines(out);
  std::string line;
  for (int interval = 1; interval <= 2; ++interval) {
    ASSERT_TRUE(std::getline(lines, line)) << out;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(json["interval"], interval);
    EXPECT_EQ(json["bytes"], 0);
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "code=1");
}

}  // namespace
}  // namespace qxtrace
#endif
