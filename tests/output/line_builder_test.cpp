// The line builder and the text length read host texts 16 bytes at a step:
// these cases put texts at every alignment and right against memory that
// cannot be read, and check the bytes and the pieces that come out.

#include <gtest/gtest.h>
#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "host_layout.h"
#include "import_patch.h"
#include "output/line_builder.h"
#include "output/line_reopener.h"
#include "output/trace_writer.h"
#include "text/format_text.h"
#include "text/text_length.h"

namespace {

// Keeps every piece it is given, and how the outputs began and ended.
class RecordingWriter : public TraceWriter {
 public:
  int Open(bool) override { return 1; }
  int Write(const char* text) override {
    pieces.push_back(text);
    return 1;
  }
  int Close() override { return 1; }
  bool BeginOutput(size_t) override {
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
  bool interrupted = false;  // what BeginOutput answers
};

// Counts the process-heap blocks the module's code takes and gives back,
// through the program's imports (the module's sources are linked in), and
// with `fail` set refuses every one.
typedef LPVOID(WINAPI* HeapAllocFunction)(HANDLE, DWORD, SIZE_T);
typedef BOOL(WINAPI* HeapFreeFunction)(HANDLE, DWORD, LPVOID);
HeapAllocFunction realHeapAlloc = nullptr;
HeapFreeFunction realHeapFree = nullptr;
struct HeapCount* counting = nullptr;

struct HeapCount {
  explicit HeapCount(bool failing = false) : fail(failing) {
    HMODULE program = GetModuleHandleA(0);
    realHeapAlloc = reinterpret_cast<HeapAllocFunction>(
        PatchImport(program, "kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&CountedAlloc)));
    realHeapFree = reinterpret_cast<HeapFreeFunction>(
        PatchImport(program, "kernel32.dll", "HeapFree", reinterpret_cast<void*>(&CountedFree)));
    counting = this;
  }
  ~HeapCount() {
    counting = nullptr;
    HMODULE program = GetModuleHandleA(0);
    PatchImport(program, "kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(realHeapAlloc));
    PatchImport(program, "kernel32.dll", "HeapFree", reinterpret_cast<void*>(realHeapFree));
  }
  static LPVOID WINAPI CountedAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    if (counting != nullptr) {
      if (counting->fail) return nullptr;
      ++counting->allocations;
    }
    return realHeapAlloc(heap, flags, size);
  }
  static BOOL WINAPI CountedFree(HANDLE heap, DWORD flags, LPVOID block) {
    if (counting != nullptr) ++counting->frees;
    return realHeapFree(heap, flags, block);
  }
  bool fail;
  int allocations = 0;
  int frees = 0;
};

// Gives a fixed text for every reopened line.
class FixedReopener : public LineReopener {
 public:
  explicit FixedReopener(const char* text) : text_(text) {}
  size_t ReopenedLineText(char* out, size_t size) const override {
    return static_cast<size_t>(FormatText(out, size, "%s", text_));
  }

 private:
  const char* text_;
};

class LineBuilderTest : public ::testing::Test {
 protected:
  LineBuilderTest() : block_(kRequestBlockSize, 0) {}

  std::vector<unsigned char> block_;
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
    base_ = static_cast<char*>(
        VirtualAlloc(0, 2 * pageSize_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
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
      for (size_t i = 0; i < length; ++i)
        text += static_cast<char>(i % 2 ? '\x80' + i : 'a' + i % 26);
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
          EXPECT_EQ(std::string(sizeof out - room, '#'),
                    std::string(out + room, sizeof out - room));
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
      LineBuilder line(&writer_, nullptr, block_.data());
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

// An output longer than the fixed buffer moves to a larger block and is
// still one write; the move is tried at every alignment of the text, around
// the last word of the buffer, and for texts that need the block to grow
// more than once. Every block is given back.
TEST_F(LineBuilderTest, AnOutputOfAnyLengthIsOneWrite) {
  const size_t room = LineBuilder::kRoom - 1;
  std::vector<char> storage(40000);
  HeapCount heap;
  for (size_t built :
       {room - 33, room - 17, room - 16, room - 9, room - 5, room - 4, room - 1, room}) {
    for (size_t offset = 0; offset < 4; ++offset) {
      for (size_t length :
           {3u, 4u, 5u, 8u, 9u, 15u, 16u, 17u, 1023u, 1024u, 2000u, 5000u, 30000u}) {
        std::string text(length, 't');
        memcpy(storage.data() + offset, text.c_str(), length + 1);
        std::string before(built, 'b');
        LineBuilder line(&writer_, nullptr, block_.data());
        line.AppendBytes(before.data(), before.size());
        line.Append(storage.data() + offset);
        line.AppendBytes(text.data(), length);
        line.Finish();
        EXPECT_EQ(std::vector<std::string>{before + text + text}, writer_.pieces)
            << built << " " << offset << " " << length;
        writer_.pieces.clear();
      }
    }
  }
  EXPECT_LT(0, heap.allocations);
  EXPECT_EQ(heap.allocations, heap.frees);
}

// Without memory for a larger block, what was built goes out first, then
// the text in parts of at most the buffer's room, each an output of its
// own; the bytes in the file are the same.
TEST_F(LineBuilderTest, WithoutMemoryForALargerBlockTheOutputGoesInParts) {
  const size_t room = LineBuilder::kRoom - 1;
  HeapCount heap(true);
  std::string text(2 * room + 10, 't');
  struct Case {
    size_t built, length;
    std::vector<std::string> pieces;
  } cases[] = {
      {room - 5, 5, {std::string(room - 5, 'b') + "ttttt"}},
      {room - 5, 6, {std::string(room - 5, 'b'), "tttttt"}},
      {0, room + 1, {std::string(room, 't'), "t"}},
      {10,
       2 * room + 10,
       {std::string(10, 'b'), std::string(room, 't'), std::string(room, 't'),
        std::string(10, 't')}},
  };
  for (const Case& c : cases) {
    for (bool terminated : {true, false}) {
      std::string before(c.built, 'b');
      std::string appended = text.substr(0, c.length);
      LineBuilder line(&writer_, nullptr, block_.data());
      line.AppendBytes(before.data(), before.size());
      if (terminated) {
        line.Append(appended.c_str());
      } else {
        line.AppendBytes(appended.data(), appended.size());
      }
      line.Finish();
      EXPECT_EQ(c.pieces, writer_.pieces) << c.built << " " << c.length << " " << terminated;
      EXPECT_FALSE(writer_.open);
      writer_.pieces.clear();
    }
  }
  EXPECT_EQ(0, heap.allocations);
}

// The output goes on a reopened line when the writer says the file's last
// line may not be this connection's and the output would go on the line
// written last, however long it is; outputs that open their own line are
// left alone. The reopened line holds the prefix and what the reopener
// gives. Without memory for a long output, each of its parts reopens its
// line where it would go on another's.
TEST_F(LineBuilderTest, AnOutputReopensTheLineOnlyWhereItWouldGoOnTheLineWrittenLast) {
  char prefix[16];
  std::string reopening = "\r\n" + std::string(prefix, FormatLinePrefix(prefix, block_.data()));
  const size_t room = LineBuilder::kRoom - 1;
  std::string longText(LineBuilder::kRoom + 10, 'L');
  std::string moreThanRoom(room, 'x');
  struct Case {
    bool interrupted;
    bool heapFails;
    const char* reopened;  // what the reopener gives; no reopener for a null pointer
    std::vector<std::string> appended;
    std::vector<std::string> pieces;
  } cases[] = {
      {false, false, nullptr, {" (0.042 MilliSeconds)"}, {" (0.042 MilliSeconds)"}},
      {true, false, nullptr, {" (0.042 MilliSeconds)"}, {reopening + " (0.042 MilliSeconds)"}},
      {true,
       false,
       "COMMIT:(DBI_COMMIT)",
       {" (0.042 MilliSeconds)"},
       {reopening + "COMMIT:(DBI_COMMIT) (0.042 MilliSeconds)"}},
      {false, false, "COMMIT:", {" (0.042 MilliSeconds)"}, {" (0.042 MilliSeconds)"}},
      {true, false, "COMMIT:", {"\r\nline"}, {"\r\nline"}},
      {true, false, nullptr, {longText}, {reopening + longText}},
      {true, false, nullptr, {" LENGTH=1", moreThanRoom}, {reopening + " LENGTH=1" + moreThanRoom}},
      {false, true, nullptr, {longText}, {longText.substr(0, room), longText.substr(room)}},
      {true,
       true,
       "FETCH NEXT:",
       {longText},
       {reopening + "FETCH NEXT:" + longText.substr(0, room),
        reopening + "FETCH NEXT:" + longText.substr(room)}},
      {true,
       true,
       nullptr,
       {"\r\n" + longText},
       {"\r\n" + longText.substr(0, room - 2), reopening + longText.substr(room - 2)}},
  };
  for (const Case& c : cases) {
    HeapCount heap(c.heapFails);
    writer_.interrupted = c.interrupted;
    FixedReopener reopener(c.reopened != nullptr ? c.reopened : "");
    LineBuilder line(&writer_, c.reopened != nullptr ? &reopener : nullptr, block_.data());
    for (const std::string& text : c.appended) line.Append(text.c_str());
    line.Finish();
    EXPECT_FALSE(writer_.open);
    EXPECT_EQ(c.pieces, writer_.pieces);
    writer_.pieces.clear();
  }
}

// Parts of an output without memory for its length end between
// characters: a line reopened between two parts never splits one.
TEST_F(LineBuilderTest, DoubleBytePartsEndBetweenCharacters) {
  ASSERT_EQ(932u, GetACP());
  const size_t room = LineBuilder::kRoom - 1;
  HeapCount heap(true);
  // Double-byte characters only: the room's last byte would be a lead byte.
  std::string text;
  while (text.size() < room + 100) text += "\x82\xA0";
  LineBuilder line(&writer_, nullptr, block_.data());
  line.Append(text.c_str());
  line.Finish();
  ASSERT_EQ(2u, writer_.pieces.size());
  EXPECT_EQ(room - 1, writer_.pieces[0].size());
  EXPECT_EQ(text, writer_.pieces[0] + writer_.pieces[1]);
}

// Date-times made in one step read as the system formats them, and so do
// fields too wide for their places, which go field by field.
TEST_F(LineBuilderTest, DateTimesReadAsTheSystemFormatsThem) {
  struct Fields {
    int32_t month, day, year, hour, minute, second;
    uint32_t microseconds;
  } cases[] = {
      {1, 1, 2000, 0, 0, 0, 0},
      {12, 31, 9999, 23, 59, 59, 999999},
      {99, 99, 1000, 99, 99, 99, 1},
      {1, 2, 999, 3, 4, 5, 6},
      {1, 2, 10000, 3, 4, 5, 6},
      {100, 2, 2004, 3, 4, 5, 6},
      {1, 100, 2004, 3, 4, 5, 6},
      {1, 2, 2004, 100, 4, 5, 6},
      {1, 2, 2004, 3, 100, 5, 6},
      {1, 2, 2004, 3, 4, 100, 6},
      {1, 2, 2004, 3, 4, 5, 1000000},
      {1, 2, -30868, 3, 4, 5, 4294967295u},
      {256, 255, 34667, 255, 255, 255, 250},
      {0, 0, 0, 0, 0, 0, 0},
  };
  for (const Fields& f : cases) {
    char expected[128];
    FormatText(expected, sizeof expected, "%02d-%02d-%04d %02d:%02d:%02d:%6.6lu", f.month, f.day,
               f.year, f.hour, f.minute, f.second, static_cast<unsigned long>(f.microseconds));
    // Also at the end of a line, where only part of it would fit.
    for (size_t built : {0u, LineBuilder::kRoom - 20u}) {
      LineBuilder line(&writer_, nullptr, block_.data());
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
// 100) or not, at every fill level around the end of the buffer.
TEST_F(LineBuilderTest, NumbersReadAsTheSystemFormatsThemAndBreakLikeTexts) {
  const size_t room = LineBuilder::kRoom - 1;
  const int32_t signedValues[] = {0,     5,  9,  10,  42,   99,        100,
                                  12345, -1, -7, -99, -100, INT32_MIN, INT32_MAX};
  const uint64_t unsignedValues[] = {
      0, 7, 10, 99, 100, 999, 4294967295u, 4294967296ull, 18446744073709551615ull};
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
      LineBuilder line(&writer_, nullptr, block_.data());
      line.AppendBytes(before.data(), before.size());
      append(line);
      line.Finish();
      EXPECT_EQ(std::vector<std::string>{before + expected}, writer_.pieces)
          << built << " " << width << " " << expected;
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
