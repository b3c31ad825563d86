// Reading in pieces, on any number of threads, gives the report of one
// reader reading the whole input, byte for byte: on every fixture with
// every -j, with cuts at every line, on generated input cut at random, and
// through a stream's chunks.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>
#include <thread>
#include <zlib.h>

#include "app/read_input.h"
#include "input/file_pieces.h"
#include "parallel/piece_reader.h"
#include "support/generated_trace.h"
#include "support/golden_cases.h"
#include "support/memory_source.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// Returns the offsets at which the lines of `bytes` start, but the first.
std::vector<std::uint64_t> LineStarts(const std::string& bytes) {
  std::vector<std::uint64_t> starts;
  for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
    if (bytes[at] == '\n') starts.push_back(at + 1);
  }
  return starts;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string WriteTemporary(const std::string& name, const std::string& bytes) {
  const std::string path = TestTempPath(name);
  WriteFileBytes(path, bytes);
  return path;
}

std::string WriteGzip(const std::string& name, const std::string& bytes) {
  const std::string path = TestTempPath(name);
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
  return path;
}

// Runs `args` and returns the report followed by the JSON lines and the
// page (whose charts along the input merge from the pieces too).
std::string ReportAndLines(std::vector<std::string> args, const ReadingHooks* hooks = nullptr) {
  const std::string path = TestTempPath("requests.jsonl");
  const std::string page = TestTempPath("report.html");
  args.insert(args.end(), {"--jsonl", path, "--html", page});
  const RunResult result = RunInProcess(args, hooks);
  return result.out + "--- JSON lines\n" + ReadFileBytes(path) + "--- page\n" + ReadFileBytes(page);
}

class PiecesOfFixtures : public testing::TestWithParam<GoldenCase> {};

TEST_P(PiecesOfFixtures, EveryThreadCountGivesTheGoldenReport) {
  for (const bool json : {false, true}) {
    const std::string expected = ReadFileBytes(GetParam().Expected(json));
    for (int threads = 1; threads <= 16; ++threads) {
      std::vector<std::string> args = With(GetParam().args, {"-j", std::to_string(threads)});
      if (json) args.push_back("--json");
      const RunResult result = RunInProcess(args);
      ASSERT_EQ(FirstDifference(expected, result.out), "")
          << "-j " << threads << (json ? " --json" : "");
    }
  }
  // The JSON lines too, in the same order.
  const std::string lines = ReportAndLines(With(GetParam().args, {"-j", "1"}));
  for (int threads = 2; threads <= 16; ++threads) {
    ASSERT_EQ(FirstDifference(
                  lines, ReportAndLines(With(GetParam().args, {"-j", std::to_string(threads)}))),
              "")
        << "-j " << threads;
  }
}

// A cut at each line start in turn, then at every line start at once: the
// second piece begins inside requests, statement texts of several lines,
// errors, banners and connections known only from the lines before. Each
// reading is done twice: as it comes, and with every piece read again by
// the merged parser, as when a guess at a head's end fails.
TEST_P(PiecesOfFixtures, CutsAtEveryLineGiveTheGoldenReport) {
  const std::vector<std::uint64_t> starts = LineStarts(ReadFileBytes(GetParam().Trace()));
  PieceCounts counts;
  const std::string lines = ReportAndLines(With(GetParam().args, {"-j", "1"}));
  for (const bool json : {false, true}) {
    const std::string expected = ReadFileBytes(GetParam().Expected(json));
    for (std::size_t i = 0; i <= starts.size(); ++i) {
      for (const bool again : {false, true}) {
        ReadingHooks hooks;
        hooks.cuts = i < starts.size() ? std::vector<std::uint64_t>{starts[i]} : starts;
        hooks.readAgain = again;
        PieceCounts these;
        hooks.counts = &these;
        std::vector<std::string> args = With(GetParam().args, {"-j", "3"});
        const std::string where =
            (i < starts.size() ? "cut at byte " + std::to_string(starts[i]) : "cut at every line") +
            (again ? ", read again" : "");
        if (json) {
          args.push_back("--json");
          ASSERT_EQ(FirstDifference(expected, RunInProcess(args, &hooks).out), "") << where;
        } else {
          // The text report, and the JSON lines in the same order.
          ASSERT_EQ(FirstDifference(lines, ReportAndLines(args, &hooks)), "") << where;
        }
        if (i < starts.size() && !again) {
          counts.pieces += these.pieces - 1;
          counts.joined += these.joined;
          counts.readAgain += these.readAgain;
        }
      }
    }
  }
  // The second piece's own parser read most of the pieces right.
  EXPECT_LT(counts.readAgain * 4, counts.pieces)
      << counts.readAgain << " of " << counts.pieces << " read again";
  EXPECT_GT(counts.joined * 2, counts.pieces)
      << counts.joined << " of " << counts.pieces << " joined";
}

// A stream is read on one thread and parsed on the others in chunks of
// lines, a chunk as short as one line.
TEST_P(PiecesOfFixtures, ChunksOfAStreamGiveTheGoldenReport) {
  std::vector<std::string> args = GetParam().args;
  args.front() = WriteGzip(GetParam().name + ".trace.gz", ReadFileBytes(GetParam().Trace()));
  const std::string whole = ReportAndLines(With(args, {"-j", "1"}));
  for (const std::size_t chunk : {1, 100, 1000}) {
    ReadingHooks hooks;
    hooks.chunkBytes = chunk;
    const RunResult result = RunInProcess(With(args, {"-j", "4", "--json"}), &hooks);
    ASSERT_EQ(FirstDifference(ReadFileBytes(GetParam().Expected(true)), result.out), "")
        << "chunks of " << chunk;
    ASSERT_EQ(FirstDifference(whole, ReportAndLines(With(args, {"-j", "4"}), &hooks)), "")
        << "chunks of " << chunk;
  }
}

// The lines of the model that no report shows: where each error group's
// first error stands, and where each connection started. A piece numbers
// its lines from 1 until its handoff.
std::string LinesOfTheModel(const std::string& path, const std::vector<std::uint64_t>& cuts) {
  Model model(Selection(), 100);
  PieceReading how;
  how.threads = 3;
  how.cuts = cuts;
  PieceCounts counts;
  std::string error;
  std::uint64_t size = 0;
  EXPECT_TRUE(RegularFileSize(path, size));
  if (cuts.empty()) {
    const std::string bytes = ReadFileBytes(path);
    MemorySource source(bytes, bytes.size() + 1);
    std::uint64_t end = 0;
    EXPECT_TRUE(ReadStreamOnOneThread(source, 0, 0, model, CodePage::kCp1252, end, error));
  } else {
    std::uint64_t end = 0;
    EXPECT_TRUE(
        ReadFileInPieces(path, size, 0, 0, model, CodePage::kCp1252, how, counts, end, error));
  }
  std::string lines;
  for (const ErrorGroup& group : model.ErrorGroups())
    lines += "error " + group.text.text + " at " + std::to_string(group.line) + "\n";
  for (const ConnectionStats& connection : model.Connections())
    lines += "connection " + std::to_string(connection.address) + " at " +
             std::to_string(connection.line) + "\n";
  return lines;
}

TEST_P(PiecesOfFixtures, CutsAtEveryLineKeepTheModelsLines) {
  const std::vector<std::uint64_t> starts = LineStarts(ReadFileBytes(GetParam().Trace()));
  const std::string whole = LinesOfTheModel(GetParam().Trace(), {});
  for (const std::uint64_t start : starts) {
    ASSERT_EQ(FirstDifference(whole, LinesOfTheModel(GetParam().Trace(), {start})), "")
        << "cut at byte " << start;
  }
  if (!starts.empty()) {
    ASSERT_EQ(FirstDifference(whole, LinesOfTheModel(GetParam().Trace(), starts)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PiecesOfFixtures, testing::ValuesIn(LoadGoldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           return info.param.name;
                         });

// Thresholds that the smallest patterns reach, so that every kind of
// finding has evidence that pieces must join.
const std::vector<std::string> kEveryFinding = {"--findings-n-plus-one",
                                                "2",
                                                "--findings-literal-sql",
                                                "2",
                                                "--findings-row-by-row",
                                                "2",
                                                "--findings-commit-per-change",
                                                "1",
                                                "--findings-churn",
                                                "1",
                                                "--findings-churn-requests",
                                                "3",
                                                "--findings-repeated-error",
                                                "1",
                                                "--top",
                                                "100000"};

// Damaged input of every kind, cut anywhere, under the filters too.
TEST(PiecesOfGeneratedInput, RandomCutsGiveTheReportOfOneReader) {
  std::mt19937 random(20240614);
  const std::vector<std::vector<std::string>> filters = {{},
                                                         {"--top", "2"},
                                                         {"--connection", "3012ab40"},
                                                         {"--command", "fetch next"},
                                                         {"--min-ms", "0.01"},
                                                         kEveryFinding};
  std::size_t pieces = 0;
  std::size_t joined = 0;
  std::size_t readAgain = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = round % 2 == 0 ? Generate(random, 1 + random() % 300)
                                             : GenerateLines(random, 1 + random() % 80);
    const std::string path = WriteTemporary("generated.trace", bytes);
    const std::vector<std::string> args =
        With({path, "--json"}, filters[random() % filters.size()]);
    const std::string whole = ReportAndLines(With(args, {"-j", "1"}));
    ReadingHooks hooks;
    PieceCounts counts;
    hooks.counts = &counts;
    hooks.readAgain = round % 3 == 0;
    for (unsigned cut = 1 + random() % 8; cut > 0 && bytes.size() > 1; --cut) {
      hooks.cuts.push_back(1 + random() % (bytes.size() - 1));
    }
    ASSERT_EQ(FirstDifference(whole, ReportAndLines(With(args, {"-j", "4"}), &hooks)), "")
        << "round " << round;
    pieces += counts.pieces;
    readAgain += counts.readAgain;
    joined += counts.joined;
  }
  // Enough of them had connections whose heads ended, read by the pieces' own parsers.
  EXPECT_GT(joined * 20, pieces) << joined << " of " << pieces << " joined, " << readAgain
                                 << " read again";
}

// A well-formed busy trace: its pieces' own parsers read it right, and the
// report is the same whatever the threads and cuts, in a file or a stream.
TEST(PiecesOfABusyTrace, AnyThreadsAndCutsGiveTheReportOfOneReader) {
  const std::string bytes = BusyTrace(11, std::size_t(3) << 20);
  const std::string path = WriteTemporary("busy.trace", bytes);
  const std::string gzip = WriteGzip("busy.trace.gz", bytes);
  for (const bool json : {false, true}) {
    // The JSON with every finding that the smallest patterns make.
    const std::vector<std::string> args =
        json ? With({path, "--json"}, kEveryFinding) : std::vector<std::string>{path};
    const std::string whole = ReportAndLines(With(args, {"-j", "1"}));
    ASSERT_NE(whole.find("UPDATE ACCOUNTS SET NOTE = ? WHERE ID = ?"), std::string::npos);
    std::mt19937 random(3);
    for (int round = 0; round < 12; ++round) {
      PieceCounts counts;
      ReadingHooks hooks;
      hooks.counts = &counts;
      const int threads = 2 + round % 15;
      if (round % 2 == 1) {
        for (int cut = 0; cut < 20; ++cut) hooks.cuts.push_back(random() % bytes.size());
      }
      ASSERT_EQ(FirstDifference(
                    whole, ReportAndLines(With(args, {"-j", std::to_string(threads)}), &hooks)),
                "")
          << "-j " << threads << " round " << round;
      EXPECT_EQ(counts.readAgain, 0u) << "of " << counts.pieces << " pieces, round " << round;
    }
    std::vector<std::string> streamed = args;
    streamed.front() = gzip;
    ReadingHooks hooks;
    hooks.chunkBytes = 4096;
    const std::string wholeStream = ReportAndLines(With(streamed, {"-j", "1"}));
    EXPECT_EQ(FirstDifference(wholeStream, ReportAndLines(With(streamed, {"-j", "6"}), &hooks)),
              "");
  }
}

}  // namespace
}  // namespace qxtrace

namespace qxtrace {
namespace {

// A trace whose writer stopped inside a line's prefix: the piece it left is
// one unparsed line, whatever the lines before left open, on one thread or
// several, cut anywhere, from a plain file or a .gz file.
TEST(EndInsideALine, ACutPrefixIsOneUnparsedLine) {
  const std::string a = "(d01640): ";
  const std::string banner =
      "/*---------------------------------------------------*/\r\n"
      "/*                 QX Virtual Machine  9.0.3         */\r\n"
      "/*---------------------------------------------------*/";
  struct Case {
    const char* what;
    std::string before;  // the trace up to the last line end
    std::string end;     // what follows it
    int unparsed;        // more than the trace without `end` has
  };
  const std::vector<Case> cases = {
      {"after a timed request", a + "COMMIT: (0.042 MilliSeconds)", "(be", 1},
      {"after an untimed title", a + "CONNECT TO TRACE ODBC:", "(be", 1},
      {"inside a statement text", a + "PREPARE:\r\n" + a + "SELECT A\r\n  FROM T", "(be01640)", 1},
      {"after an empty prefixed line", a + "FETCH NEXT: (0.042 MilliSeconds)\r\n" + a,
       "(be01640):", 1},
      {"after a banner", banner, "(", 1},
      {"after a statement's first line", a + "PREPARE:\r\n" + a + "SELECT A", "(b", 1},
      // A whole line, ended: the text it continues takes it.
      {"a line that ended", a + "PREPARE:\r\n" + a + "SELECT A", "(be\r\n", 0},
      // A line of its own shape is no cut prefix.
      {"more than a prefix", a + "CONNECT TO TRACE ODBC:", "(be01640): COMM", 0},
  };
  for (const Case& c : cases) {
    const std::string head = "\r\n" + c.before + "\r\n";
    const auto summary = [](const std::string& bytes, std::vector<std::string> args,
                            const ReadingHooks* hooks) {
      const std::string path = WriteTemporary("ends.trace", bytes);
      const std::string gzip = WriteGzip("ends.trace.gz", bytes);
      args.insert(args.begin(), {path, "--json"});
      nlohmann::json plain = nlohmann::json::parse(RunInProcess(args, hooks).out)["summary"];
      args.front() = gzip;
      const nlohmann::json streamed =
          nlohmann::json::parse(RunInProcess(args, hooks).out)["summary"];
      EXPECT_EQ(plain, streamed);
      return plain;
    };
    const nlohmann::json without = summary(head, {"-j", "1"}, nullptr);
    const std::string bytes = head + c.end;
    const nlohmann::json expected = summary(bytes, {"-j", "1"}, nullptr);
    EXPECT_EQ(expected["unparsed_lines"], without["unparsed_lines"].get<int>() + c.unparsed)
        << c.what;
    ReadingHooks hooks;
    hooks.cuts = LineStarts(bytes);
    hooks.chunkBytes = 1;
    for (const bool again : {false, true}) {
      hooks.readAgain = again;
      EXPECT_EQ(summary(bytes, {"-j", "3"}, &hooks), expected)
          << c.what << (again ? ", read again" : "");
    }
    for (const std::uint64_t cut : LineStarts(bytes)) {
      ReadingHooks one;
      one.cuts = {cut};
      EXPECT_EQ(summary(bytes, {"-j", "2"}, &one), expected) << c.what << ", cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace qxtrace

namespace qxtrace {
namespace {

// A tail without line ends (the NUL bytes a crashed writer leaves, or one
// long line) holds many cuts: each looks for its line start within its own
// stretch only, so that the cutting reads no byte twice (the cuts in the
// trace find their line ends at once, those in the tail read it to its
// end, once), and the report is one reader's.
TEST(PiecesOfALongTail, NoByteIsScannedTwice) {
  const std::string trace =
      ReadFileBytes(std::string(QXTRACE_GOLDEN_DIR) + "/module_session.trace") + "\r\n";
  for (const char fill : {'\0', 'x'}) {
    const std::string bytes = trace + std::string(std::size_t(6) << 20, fill);
    const std::string path = WriteTemporary("tail.trace", bytes);
    const std::string whole = ReportAndLines({path, "--json", "-j", "1"});
    for (const int threads : {2, 8}) {
      PieceCounts counts;
      ReadingHooks hooks;
      hooks.counts = &counts;
      hooks.pieceBytes = std::uint64_t(64) << 10;  // about a hundred cuts in the tail
      ASSERT_EQ(FirstDifference(
                    whole, ReportAndLines({path, "--json", "-j", std::to_string(threads)}, &hooks)),
                "");
      const std::string how =
          "-j " + std::to_string(threads) + (fill == 0 ? ", NUL tail" : ", long line");
      EXPECT_LE(counts.scannedBytes, bytes.size()) << how;
      EXPECT_GE(counts.scannedBytes, bytes.size() - trace.size() - hooks.pieceBytes) << how;
    }
  }
}

}  // namespace
}  // namespace qxtrace

namespace qxtrace {
namespace {

// Threads the system refuses (a process limit): the reading goes on with
// those that started, down to none besides the calling thread, and makes
// the report of one thread; for a file and for a stream.
TEST(ThreadsRefused, TheReadingGoesOnWithFewer) {
  const std::string bytes = BusyTrace(5, std::size_t(1) << 20);
  const std::string path = WriteTemporary("busy.trace", bytes);
  const std::string gzip = WriteGzip("busy.trace.gz", bytes);
  for (const std::string& input : {path, gzip}) {
    const std::string whole = ReportAndLines({input, "--json", "-j", "1"});
    for (const int allowed : {0, 1, 2, 3, 7}) {
      int started = 0;
      ReadingHooks hooks;
      hooks.chunkBytes = 64 << 10;
      hooks.startThread = [&started, allowed](std::function<void()> work) {
        if (started == allowed)
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread(std::move(work));
      };
      ASSERT_EQ(FirstDifference(whole, ReportAndLines({input, "--json", "-j", "8"}, &hooks)), "")
          << input << ", " << allowed << " threads allowed";
    }
  }
}

// A -j far above the cores reads on the cores, however large.
TEST(ThreadsRefused, AnyThreadCountIsLimitedToTheCores) {
  EXPECT_EQ(ThreadsFor(4294967295u), ThreadsFor(0));
  EXPECT_EQ(ThreadsFor(1), 1u);
  const std::string trace = std::string(QXTRACE_GOLDEN_DIR) + "/module_session.trace";
  const RunResult one = RunInProcess({trace, "--json", "-j", "1"});
  const RunResult most = RunInProcess({trace, "--json", "-j", "4294967295"});
  EXPECT_EQ(most.code, 0) << most.err;
  EXPECT_EQ(FirstDifference(one.out, most.out), "");
}

}  // namespace
}  // namespace qxtrace

namespace qxtrace {
namespace {

// A file truncated after its size was taken, while it is read (a log
// rotation by copy and truncate): the early end is named, the run ends
// with 1, and the report is of what was read, the one the file's bytes up
// to its new end give, at every -j, however it is cut, its pieces read by
// their own parsers or again.
TEST(TruncatedWhileRead, TheReportIsOfWhatWasRead) {
  const std::string bytes = BusyTrace(7, std::size_t(1) << 20);
  const std::string path = TestTempPath("truncated.trace");
  const std::uint64_t lineStart = bytes.find("\r\n", bytes.size() / 2) + 2;
  for (const std::uint64_t keep : {std::uint64_t(0), std::uint64_t(bytes.size() / 3), lineStart,
                                   std::uint64_t(bytes.size() - 1)}) {
    WriteFileBytes(path, bytes.substr(0, keep));
    const std::string expected = ReportAndLines({path, "--json", "-j", "1"});
    std::mt19937 random(static_cast<unsigned>(keep));
    for (int threads = 1; threads <= 8; ++threads) {
      for (const bool again : {false, true}) {
        if (again && threads != 3) continue;
        WriteFileBytes(path, bytes);
        ReadingHooks hooks;
        hooks.afterSize = [keep](const std::string& file) {
          std::filesystem::resize_file(file, keep);
        };
        hooks.readAgain = again;
        if (threads == 3) {
          for (int cut = 0; cut < 20; ++cut) hooks.cuts.push_back(random() % bytes.size());
        }
        const std::string lines = TestTempPath("requests.jsonl");
        const std::string page = TestTempPath("report.html");
        const RunResult result = RunInProcess(
            {path, "--json", "-j", std::to_string(threads), "--jsonl", lines, "--html", page},
            &hooks);
        const std::string where = "kept " + std::to_string(keep) + " bytes, -j " +
                                  std::to_string(threads) + (again ? ", read again" : "");
        EXPECT_EQ(result.code, 1) << where;
        EXPECT_NE(result.err.find("truncated.trace: it was truncated while it was read: it ended "
                                  "after " +
                                  std::to_string(keep) + " bytes"),
                  std::string::npos)
            << where << ": " << result.err;
        EXPECT_EQ(FirstDifference(expected, result.out + "--- JSON lines\n" + ReadFileBytes(lines) +
                                                "--- page\n" + ReadFileBytes(page)),
                  "")
            << where;
      }
    }
  }
}

}  // namespace
}  // namespace qxtrace
