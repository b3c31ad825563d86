// .gz input: every end of the compressed data but its proper end is damage,
// named with its file once, and the run ends with 1 after the report of
// what was read before it, on one thread and on several.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <zlib.h>

#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// Writes damaged, joined and foreign .gz files, passes each by path to RunInProcess, and judges
// the exit code, the error text and the JSON report. Compress makes a sound gzip stream of the
// golden trace, Flip changes one bit of a copy, and Count tells how often the error text names the
// path. Where a run must succeed, its report is compared with that of the same trace uncompressed.
const std::string kTrace = std::string(QXTRACE_GOLDEN_DIR) + "/module_session.trace";

// Goes through a temporary file because zlib's gzFile calls write to files, not to memory. gzclose
// must come before the read: it flushes the last compressed data and writes the trailer.
std::string Compress(const std::string& bytes) {
  const std::string path = TestTempPath("compressed.gz");
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
  return ReadFileBytes(path);
}

std::string Flip(std::string bytes, std::size_t at, int bit) {
  bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
  return bytes;
}

// Counts matches that do not overlap. `part` must not be empty: an empty one matches without
// moving on, and the loop would never end.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++count;
  return count;
}

TEST(DamagedGzip, EveryEndButTheProperOneIsReported) {
  const std::string gzip = Compress(ReadFileBytes(kTrace));
  const std::size_t n = gzip.size();
  struct Case {
    const char* what;
    std::string bytes;
    const char* complaint;  // null: any
  };
  // The offsets follow the gzip layout: a header of ten bytes, the deflate data, then a CRC-32 and
  // the length, four bytes each, low byte first. So n - 8 is the first byte of the CRC, and bit 0
  // of n - 2, the length's third byte, changes the length by 65536. Byte 3 holds the header's
  // flags; its bit 2 announces an extra field, so compressed data would be taken for that field.
  const std::vector<Case> cases = {
      {"cut in half", gzip.substr(0, n / 2), "the compressed data is cut short"},
      {"cut after its header", gzip.substr(0, 10), "the compressed data is cut short"},
      {"without its trailer", gzip.substr(0, n - 8), "the compressed data is cut short"},
      {"without its last byte", gzip.substr(0, n - 1), "the compressed data is cut short"},
      {"a second member cut in half", gzip + gzip.substr(0, n / 2),
       "the compressed data is cut short"},
      {"a flipped CRC", Flip(gzip, n - 8, 3), "damaged compressed data: incorrect data check"},
      {"a flipped length", Flip(gzip, n - 2, 0), "damaged compressed data: incorrect length check"},
      {"the last block's end flipped", Flip(gzip, n - 10, 0), nullptr},
      {"a header that claims more fields", Flip(gzip, 3, 2), nullptr},
      {"bytes after it", gzip + "x", "bytes after the end of the compressed data"},
      {"NUL bytes after it", gzip + std::string(100, '\0'),
       "bytes after the end of the compressed data"},
  };
  for (const Case& c : cases) {
    const std::string path = TestTempPath("damaged.trace.gz");
    WriteFileBytes(path, c.bytes);
    for (const char* threads : {"1", "4"}) {
      const RunResult result = RunInProcess({path, "--json", "-j", threads});
      EXPECT_EQ(result.code, 1) << c.what << ", -j " << threads;
      EXPECT_EQ(Count(result.err, path), 1u) << c.what << ": " << result.err;
      if (c.complaint != nullptr) {
        EXPECT_EQ(result.err, "qxtrace: " + path + ": " + c.complaint +
                                  " (the report covers what was read before)\n")
            << c.what;
      }
      // The report of what was read.
      EXPECT_EQ(nlohmann::json::parse(result.out)["summary"]["files"], 1) << c.what;
    }
  }
}

// A bit flipped anywhere is damage, or changes nothing that is read (a
// header's time, its system byte): never another report without a word.
TEST(DamagedGzip, AFlippedBitIsReportedOrChangesNothing) {
  const std::string gzip = Compress(ReadFileBytes(kTrace));
  const RunResult intact = RunInProcess({kTrace, "--json"});
  std::mt19937 random(40);
  int reported = 0;
  for (int round = 0; round < 40; ++round) {
    const std::size_t at = random() % gzip.size();
    const int bit = static_cast<int>(random() % 8);
    const std::string path = TestTempPath("flipped.trace.gz");
    WriteFileBytes(path, Flip(gzip, at, bit));
    const RunResult result = RunInProcess({path, "--json", "-j", round % 2 == 0 ? "1" : "3"});
    const std::string where = "byte " + std::to_string(at) + " bit " + std::to_string(bit);
    if (result.code == 0) {
      EXPECT_EQ(FirstDifference(intact.out, result.out), "") << where;
      EXPECT_EQ(result.err, "") << where;
    } else {
      ++reported;
      EXPECT_EQ(result.code, 1) << where;
      EXPECT_EQ(Count(result.err, path), 1u) << where << ": " << result.err;
    }
  }
  // At most nine of the forty flips may go unreported. Without this bound the test would pass even
  // if a run never noticed damage and happened to print the intact report.
  EXPECT_GT(reported, 30);
}

TEST(Gzip, MembersOneAfterTheOtherAreOneInput) {
  const std::string trace = ReadFileBytes(kTrace);
  const std::string plain = TestTempPath("twice.trace");
  const std::string gzip = TestTempPath("twice.trace.gz");
  WriteFileBytes(plain, trace + trace);
  WriteFileBytes(gzip, Compress(trace) + Compress(trace));
  const RunResult expected = RunInProcess({plain, "--json"});
  for (const char* threads : {"1", "4"}) {
    const RunResult result = RunInProcess({gzip, "--json", "-j", threads});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(FirstDifference(expected.out, result.out), "") << "-j " << threads;
  }
}

// A name ending in .gz that holds no gzip data is not read.
TEST(Gzip, AFileThatIsNotGzipDataIsNotRead) {
  const std::string gzip = Compress(ReadFileBytes(kTrace));
  // The flip turns the first magic byte from 0x1F into 0x1D; the other two inputs are an empty
  // file and plain trace text.
  for (const std::string& bytes : {Flip(gzip, 0, 1), std::string(), ReadFileBytes(kTrace)}) {
    const std::string path = TestTempPath("plain.trace.gz");
    WriteFileBytes(path, bytes);
    const RunResult result = RunInProcess({path, kTrace, "--json"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "qxtrace: " + path + ": not gzip data\n");
    // The one file counted is the golden trace. A damaged stream counts as a file read, but an
    // input refused from its start does not.
    EXPECT_EQ(nlohmann::json::parse(result.out)["summary"]["files"], 1);
  }
}

}  // namespace
}  // namespace qxtrace
