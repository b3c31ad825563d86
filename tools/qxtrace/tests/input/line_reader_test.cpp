#include "input/line_reader.h"

#include <gtest/gtest.h>

#include "support/memory_source.h"

namespace qxtrace {
namespace {

struct ReadLine {
  std::string text;
  bool crlf;
  bool cut;
  std::uint64_t offset;  // from the input's first byte
};

// Offsets are counted from where the reader was told the source starts.
constexpr std::uint64_t kStart = 1000;

std::vector<ReadLine> ReadAll(const std::string& bytes, std::size_t piece, std::size_t buffer) {
  MemorySource source(bytes, piece);
  LineReader reader(source, buffer);
  reader.StartAt(kStart);
  std::vector<ReadLine> lines;
  Line line;
  std::uint64_t number = 0;
  while (reader.Next(line)) {
    EXPECT_EQ(line.number, ++number);
    lines.push_back({std::string(line.text), line.crlf, line.cut, line.offset - kStart});
  }
  EXPECT_EQ(reader.EndOffset(), kStart + bytes.size());
  return lines;
}

TEST(LineReader, LineEndsOfEveryKind) {
  // CR LF, LF alone, a CR inside a line, NUL bytes, an empty line, and a
  // last line without a line end; read in pieces of every small size.
  const std::string bytes = std::string("a\r\nb\nc\rd\r\n\r\ne\0f", 15);
  for (std::size_t piece = 1; piece < 8; ++piece) {
    const auto lines = ReadAll(bytes, piece, 1 << 16);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_TRUE(lines[0].crlf);
    EXPECT_EQ(lines[1].text, "b");
    EXPECT_FALSE(lines[1].crlf);
    EXPECT_EQ(lines[2].text, "c\rd");
    EXPECT_EQ(lines[3].text, "");
    EXPECT_EQ(lines[4].text, std::string("e\0f", 3));
    EXPECT_FALSE(lines[4].crlf);
    const std::vector<std::uint64_t> offsets = {0, 3, 5, 10, 12};
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].offset, offsets[i]) << i;
  }
}

// A write cut between the CR and the LF that open the next line leaves a
// lone CR before the next CR LF: it ends the line too, so a timing before
// it is still the line's last piece. One CR more stays in the line.
TEST(LineReader, ALoneCrBeforeCrLfEndsTheLine) {
  const std::string bytes = "a (1.000 MilliSeconds)\r\r\nb\r\r\r\n\r\r\nc\r\r";
  for (std::size_t piece = 1; piece < 5; ++piece) {
    const auto lines = ReadAll(bytes, piece, 1 << 16);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "a (1.000 MilliSeconds)");
    EXPECT_TRUE(lines[0].crlf);
    EXPECT_EQ(lines[1].text, "b\r");
    EXPECT_EQ(lines[2].text, "");
    EXPECT_EQ(lines[3].text, "c");
  }
}

TEST(LineReader, OverlongLinesKeepTheirHeadAndTail) {
  // A buffer of 64 KiB keeps 32 KiB of a line's head and its last 4 KiB.
  const std::size_t buffer = 1 << 16;
  std::string longLine(200000, 'x');
  longLine.replace(0, 5, "HEAD:");
  longLine.replace(longLine.size() - 5, 5, ":TAIL");
  const std::string bytes = "before\r\n" + longLine + "\r\nafter\r\n" + longLine;
  for (std::size_t piece : {std::size_t(4096), std::size_t(100000)}) {
    const auto lines = ReadAll(bytes, piece, buffer);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "before");
    for (int i : {1, 3}) {
      EXPECT_TRUE(lines[i].cut);
      // The kept tail holds the CR of a CR LF.
      EXPECT_EQ(lines[i].text.size() + (lines[i].crlf ? 1 : 0), buffer / 2 + LineReader::kKeptTail);
      EXPECT_EQ(lines[i].text.substr(0, 5), "HEAD:");
      EXPECT_EQ(lines[i].text.substr(lines[i].text.size() - 5), ":TAIL");
    }
    EXPECT_EQ(lines[2].text, "after");
    EXPECT_FALSE(lines[2].cut);
    // A cut line's offset is where it starts; the next starts after all of it.
    EXPECT_EQ(lines[1].offset, 8u);
    EXPECT_EQ(lines[2].offset, 8 + longLine.size() + 2);
    EXPECT_EQ(lines[3].offset, 8 + longLine.size() + 2 + 7);
  }
}

// Only the lines that hold a byte of 0x80 or above say so, whatever the
// reads: a high byte at a line's start, at its end, before a CR, alone in
// a read, on the line after a long one, and on the last line.
TEST(LineReader, LinesWithHighBytes) {
  const std::string longLine(70000, 'x');
  const std::string bytes = "plain\r\n\xe9t\xe9\r\nend\x80\r\n\n\x81\n" + longLine + "\xff\n" +
                            "after\n\x9d" + longLine + "\nlast \xfc";
  const std::vector<bool> expected = {false, true, true, false, true, true, false, true, true};
  for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096), bytes.size()}) {
    MemorySource source(bytes, piece);
    LineReader reader(source, 1 << 16);
    Line line;
    std::vector<bool> high;
    while (reader.Next(line)) high.push_back(line.highBytes);
    EXPECT_EQ(high, expected) << "reads of " << piece;
  }
}

}  // namespace
}  // namespace qxtrace
