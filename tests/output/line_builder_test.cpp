// The line builder and the text length read host texts 16 bytes at a step:
// these cases put texts at every alignment and right against memory that
// cannot be read, and check the bytes and the pieces that come out.

#include <gtest/gtest.h>
#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/trace_context.h"
#include "output/line_builder.h"
#include "output/trace_writer.h"
#include "text/format_text.h"
#include "text/text_length.h"

namespace {

// Keeps every piece it is given, and how the outputs began and ended.
class RecordingWriter : public TraceWriter {
 public:
  int Open(int) override { return 1; }
  int Write(const char* text) override {
    pieces.push_back(text);
    return 1;
  }
  int Close() override { return 1; }
  int BeginOutput() override {
    EXPECT_FALSE(open) << "an output begun twice";
    open = true;
    return interrupted;
  }
  int WritePiece(const char* bytes, size_t length) override {
    EXPECT_TRUE(open) << "a piece outside an output";
    pieces.emplace_back(bytes, length);
    return 1;
  }
  void EndOutput() override {
    EXPECT_TRUE(open) << "an output ended that was not begun";
    open = false;
  }
  std::vector<std::string> pieces;
  bool open = false;
  int interrupted = 0;  // what BeginOutput answers
};

class LineBuilderTest : public ::testing::Test {
 protected:
  LineBuilderTest() : block_(0x400, 0), context_(GetModuleHandleA(0), block_.data()) {
    context_.writer = &writer_;
  }
  ~LineBuilderTest() override { context_.writer = 0; }

  std::vector<unsigned char> block_;
  TraceContext context_;
  RecordingWriter writer_;
};

// Two pages, the second one unreadable: a text placed to end on the first
// page's last byte has nothing readable after its terminator.
class GuardedPage {
 public:
  GuardedPage() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    pageSize_ = info.dwPageSize;
    base_ = static_cast<char*>(VirtualAlloc(0, 2 * pageSize_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + pageSize_, pageSize_, PAGE_NOACCESS, &old);
  }
  ~GuardedPage() { VirtualFree(base_, 0, MEM_RELEASE); }

  // `text` copied so that its terminator is the last readable byte.
  const char* AtEnd(const std::string& text) {
    char* at = base_ + pageSize_ - text.size() - 1;
    memcpy(at, text.c_str(), text.size() + 1);
    return at;
  }

 private:
  char* base_;
  size_t pageSize_;
};

TEST(TextLength, MeasuresAtEveryAlignmentAndStopsAtUnreadableMemory) {
  char buffer[80];
  for (size_t offset = 0; offset < 17; ++offset) {
    for (size_t length = 0; length < 50; ++length) {
      memset(buffer, 'x', sizeof buffer);
      buffer[offset + length] = 0;
      EXPECT_EQ(length, TextLength(buffer + offset)) << offset << " " << length;
    }
  }
  // Bytes with the high bit set are not mistaken for terminators.
  const char highBytes[] = "\x80\x81\xFF\x7F\x01\x80\xFE\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80";
  EXPECT_EQ(strlen(highBytes), TextLength(highBytes));
  GuardedPage page;
  for (size_t length = 0; length < 40; ++length) {
    std::string text(length, 'a');
    EXPECT_EQ(length, TextLength(page.AtEnd(text)));
  }
}

// A copy gives the text's bytes and length when they leave a byte of the room
// free, and no length otherwise, at every alignment of the text, for room
// around the 16-byte step, and for texts that end against unreadable memory.
TEST(CopyTextWithin, CopiesWhatFitsAtEveryAlignment) {
  GuardedPage page;
  char source[96];
  for (size_t offset = 0; offset < 17; ++offset) {
    for (size_t length = 0; length < 50; ++length) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += static_cast<char>(i % 2 ? '\x80' + i : 'a' + i % 26);
      memcpy(source + offset, text.c_str(), length + 1);
      for (const char* from : {static_cast<const char*>(source + offset), page.AtEnd(text)}) {
        for (size_t room : {length, length + 1, length + 2, length + 15, length + 16, length + 17,
                            size_t{0}, size_t{100}}) {
          char out[128];
          memset(out, '#', sizeof out);
          size_t copied = CopyTextWithin(out, room, from);
          if (length + 1 <= room) {
            ASSERT_EQ(length, copied) << offset << " " << length << " " << room;
            EXPECT_EQ(text, std::string(out, copied));
          } else {
            ASSERT_EQ(kTextDoesNotFit, copied) << offset << " " << length << " " << room;
          }
          // Nothing past the room is touched.
          EXPECT_EQ(std::string(sizeof out - room, '#'), std::string(out + room, sizeof out - room));
        }
      }
    }
  }
}

TEST_F(LineBuilderTest, HostTextsKeepTheirBytesAtEveryAlignment) {
  GuardedPage page;
  char buffer[64];
  for (size_t offset = 0; offset < 17; ++offset) {
    for (size_t length = 0; length < 36; ++length) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i);
      memcpy(buffer + offset, text.c_str(), length + 1);
      LineBuilder line(&context_);
      line.AppendCharacter('[');
      line.Append(buffer + offset);
      line.Append(page.AtEnd(text));
      line.AppendLiteral("]");
      line.Finish();
      ASSERT_EQ(1u, writer_.pieces.size());
      EXPECT_EQ("[" + text + text + "]", writer_.pieces[0]);
      writer_.pieces.clear();
    }
  }
}

// A text that does not fit in what is left of the line goes after what was
// built, whole; one longer than the whole buffer is a piece of its own. The
// fit is tried at every alignment of the text and around the last word.
TEST_F(LineBuilderTest, ATextThatDoesNotFitFollowsWhatWasBuilt) {
  const size_t room = LineBuilder::kRoom - 1;
  std::vector<char> storage(3000);
  for (size_t built : {room - 33, room - 17, room - 16, room - 9, room - 5, room - 4, room - 1, room}) {
    for (size_t offset = 0; offset < 4; ++offset) {
      for (size_t length : {3u, 4u, 5u, 8u, 9u, 15u, 16u, 17u, 1023u, 1024u, 2000u}) {
        std::string text(length, 't');
        memcpy(storage.data() + offset, text.c_str(), length + 1);
        std::string before(built, 'b');
        LineBuilder line(&context_);
        line.AppendBytes(before.data(), before.size());
        line.Append(storage.data() + offset);
        line.Finish();
        std::vector<std::string> expected;
        if (built + length <= room) {
          expected = {before + text};
        } else {
          expected = {before, text};
        }
        EXPECT_EQ(expected, writer_.pieces) << built << " " << offset << " " << length;
        writer_.pieces.clear();
      }
    }
  }
}

// The output's first piece goes on a reopened line when the writer says
// another connection wrote since this one's last write and the output
// would go on the line written last; a text longer than the buffer that
// begins the output is preceded by the reopening as a piece of its own.
// Later pieces, and outputs that open their own line, are left alone.
TEST_F(LineBuilderTest, TheFirstPieceReopensTheLineOnlyWhereItWouldGoOnTheLineWrittenLast) {
  char prefix[16];
  std::string reopening = "\r\n" + std::string(prefix, FormatLinePrefix(prefix, block_.data()));
  std::string longText(LineBuilder::kRoom + 10, 'L');
  std::string moreThanRoom(LineBuilder::kRoom - 1, 'x');
  struct Case {
    int interrupted;
    std::vector<std::string> appended;
    std::vector<std::string> pieces;
  } cases[] = {
      {0, {" (0.042 MilliSeconds)"}, {" (0.042 MilliSeconds)"}},
      {1, {" (0.042 MilliSeconds)"}, {reopening + " (0.042 MilliSeconds)"}},
      {1, {"\r\nline"}, {"\r\nline"}},
      {1, {longText}, {reopening, longText}},
      {1, {" LENGTH=1", moreThanRoom}, {reopening + " LENGTH=1", moreThanRoom}},
  };
  for (const Case& c : cases) {
    writer_.interrupted = c.interrupted;
    LineBuilder line(&context_);
    for (const std::string& text : c.appended) line.Append(text.c_str());
    line.Finish();
    EXPECT_FALSE(writer_.open);
    EXPECT_EQ(c.pieces, writer_.pieces);
    writer_.pieces.clear();
  }
}

// Date-times made in one step read as the system formats them, and so do
// fields too wide for their places, which go field by field.
TEST_F(LineBuilderTest, DateTimesReadAsTheSystemFormatsThem) {
  struct Fields {
    int32_t month, day, year, hour, minute, second;
    uint32_t microseconds;
  } cases[] = {
      {1, 1, 2000, 0, 0, 0, 0},         {12, 31, 9999, 23, 59, 59, 999999},
      {99, 99, 1000, 99, 99, 99, 1},    {1, 2, 999, 3, 4, 5, 6},
      {1, 2, 10000, 3, 4, 5, 6},        {100, 2, 2004, 3, 4, 5, 6},
      {1, 100, 2004, 3, 4, 5, 6},       {1, 2, 2004, 100, 4, 5, 6},
      {1, 2, 2004, 3, 100, 5, 6},       {1, 2, 2004, 3, 4, 100, 6},
      {1, 2, 2004, 3, 4, 5, 1000000},   {1, 2, -30868, 3, 4, 5, 4294967295u},
      {256, 255, 34667, 255, 255, 255, 250}, {0, 0, 0, 0, 0, 0, 0},
  };
  for (const Fields& f : cases) {
    char expected[128];
    FormatText(expected, sizeof expected, "%02d-%02d-%04d %02d:%02d:%02d:%6.6lu", f.month, f.day,
               f.year, f.hour, f.minute, f.second, static_cast<unsigned long>(f.microseconds));
    // Also at the end of a line, where only part of it would fit.
    for (size_t built : {0u, LineBuilder::kRoom - 20u}) {
      LineBuilder line(&context_);
      std::string before(built, 'b');
      line.AppendBytes(before.data(), before.size());
      line.AppendDateTime(f.month, f.day, f.year, f.hour, f.minute, f.second, f.microseconds);
      line.Finish();
      std::string all;
      for (const std::string& piece : writer_.pieces) all += piece;
      EXPECT_EQ(before + expected, all) << expected;
      writer_.pieces.clear();
    }
  }
}

// Numbers read as the system formats them, whether made in the caller (below
// 100) or not, and one that does not fit starts the next piece as a text
// would, at every fill level around the end of the line.
TEST_F(LineBuilderTest, NumbersReadAsTheSystemFormatsThemAndBreakLikeTexts) {
  const size_t room = LineBuilder::kRoom - 1;
  const int32_t signedValues[] = {0, 5, 9, 10, 42, 99, 100, 12345, -1, -7, -99, -100, INT32_MIN, INT32_MAX};
  const uint64_t unsignedValues[] = {0, 7, 10, 99, 100, 999, 4294967295u, 4294967296ull,
                                     18446744073709551615ull};
  for (size_t built : {size_t{0}, room - 3, room - 2, room - 1, room}) {
    std::string before(built, 'b');
    // Builds `before`, then the number, and checks the pieces against the
    // system's text of it, made with `format` for the width.
    auto check = [&](const char* format, int width, auto value, auto append) {
      char widthFormat[16], expected[40];
      if (width > 0) {
        FormatText(widthFormat, sizeof widthFormat, "%%0%d%s", width, format);
      } else {
        FormatText(widthFormat, sizeof widthFormat, "%%%s", format);
      }
      FormatText(expected, sizeof expected, widthFormat, value);
      LineBuilder line(&context_);
      line.AppendBytes(before.data(), before.size());
      append(line);
      line.Finish();
      std::vector<std::string> pieces = {before + expected};
      if (built + strlen(expected) > room) pieces = {before, expected};
      if (built == 0) pieces = {expected};
      EXPECT_EQ(pieces, writer_.pieces) << built << " " << width << " " << expected;
      writer_.pieces.clear();
    };
    for (int width : {0, 1, 2, 3, 6}) {
      for (int32_t value : signedValues) {
        check("ld", width, static_cast<long>(value),
              [&](LineBuilder& line) { line.AppendSigned(value, width); });
      }
      for (uint64_t value : unsignedValues) {
        check("I64u", width, value, [&](LineBuilder& line) { line.AppendUnsigned(value, width); });
      }
    }
  }
}

}  // namespace
