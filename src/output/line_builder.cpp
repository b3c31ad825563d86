#include "output/line_builder.h"

#include <stdarg.h>
#include <string.h>
#include <windows.h>

#include "output/clock_line.h"
#include "output/trace_writer.h"
#include "text/format_text.h"
#include "text/number_text.h"
#include "text/text_length.h"
#include "text/text_ops.h"

LineBuilder::LineBuilder(TraceWriter* writer, const LineReopener* reopener,
                         const void* requestBlock)
    : writer_(writer),
      reopener_(reopener),
      clock_(false),
      requestStarts_(false),
      clockStarted_(false),
      text_(buffer_ + kHeadroom),
      room_(kRoom),
      largerBlock_(nullptr),
      length_(0) {
  openLine_[0] = '\r';
  openLine_[1] = '\n';
  openLineLength_ = 2 + FormatLinePrefix(openLine_ + 2, requestBlock);
}

LineBuilder::~LineBuilder() { DropBuilt(); }

int FormatLinePrefix(char* buffer, const void* requestBlock) {
  // "(%x): "
  size_t length = 0;
  buffer[length++] = '(';
  length +=
      HexText(buffer + length, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(requestBlock)));
  buffer[length++] = ')';
  buffer[length++] = ':';
  buffer[length++] = ' ';
  buffer[length] = 0;
  return static_cast<int>(length);
}

void LineBuilder::AppendLongerText(const char* text) {
  // Copied and measured in one pass.
  size_t length = CopyTextWithin(text_ + length_, room_ - length_, text);
  if (length != kTextDoesNotFit) {
    length_ += length;
    return;
  }
  AppendLongerBytes(text, TextLength(text));
}

void LineBuilder::OpenRequestLine() {
  static_assert(static_cast<size_t>(kOpenLineRoom) >= kTextStep,
                "the opening is read a step at a time");
  if (room_ - length_ > kTextStep) {
    // One step of 16 bytes; the bytes after the opening are not part of the line.
    memcpy(text_ + length_, openLine_, kTextStep);
    length_ += openLineLength_;
    return;
  }
  AppendBytes(openLine_, openLineLength_);
}

void LineBuilder::AppendSignedText(int32_t value, int width) {
  // Straight into the line when the longest number fits; a number that
  // would not goes the way of any other text, so that lines break alike.
  if (length_ + kNumberTextRoom < room_) {
    length_ += SignedText(text_ + length_, value, width);
    return;
  }
  char digits[kNumberTextRoom];
  AppendBytes(digits, SignedText(digits, value, width));
}

void LineBuilder::AppendUnsignedText(uint64_t value, int digits) {
  if (length_ + kNumberTextRoom < room_) {
    length_ += UnsignedText(text_ + length_, value, digits);
    return;
  }
  char text[kNumberTextRoom];
  AppendBytes(text, UnsignedText(text, value, digits));
}

void LineBuilder::AppendDateTime(int32_t month, int32_t day, int32_t year, int32_t hour,
                                 int32_t minute, int32_t second, uint32_t microseconds) {
  // "MM-DD-YYYY HH:MM:SS:UUUUUU" in one step when every field fits its width,
  // as a stored date-time does; other values field by field.
  enum { kLength = 26 };
  if (static_cast<uint32_t>(month) < 100 && static_cast<uint32_t>(day) < 100 &&
      static_cast<uint32_t>(year - 1000) < 9000 && static_cast<uint32_t>(hour) < 100 &&
      static_cast<uint32_t>(minute) < 100 && static_cast<uint32_t>(second) < 100 &&
      microseconds < 1000000) {
    char local[kLength];
    bool inPlace = length_ + kLength < room_;
    char* out = inPlace ? text_ + length_ : local;
    PutTwoDigits(out, static_cast<uint32_t>(month));
    out[2] = '-';
    PutTwoDigits(out + 3, static_cast<uint32_t>(day));
    out[5] = '-';
    PutTwoDigits(out + 6, static_cast<uint32_t>(year) / 100);
    PutTwoDigits(out + 8, static_cast<uint32_t>(year) % 100);
    out[10] = ' ';
    PutTwoDigits(out + 11, static_cast<uint32_t>(hour));
    out[13] = ':';
    PutTwoDigits(out + 14, static_cast<uint32_t>(minute));
    out[16] = ':';
    PutTwoDigits(out + 17, static_cast<uint32_t>(second));
    out[19] = ':';
    PutTwoDigits(out + 20, microseconds / 10000);
    PutTwoDigits(out + 22, microseconds / 100 % 100);
    PutTwoDigits(out + 24, microseconds % 100);
    if (inPlace) {
      length_ += kLength;
    } else {
      AppendBytes(local, kLength);
    }
    return;
  }
  AppendSigned(month, 2);
  AppendCharacter('-');
  AppendSigned(day, 2);
  AppendCharacter('-');
  AppendSigned(year, 4);
  AppendCharacter(' ');
  AppendSigned(hour, 2);
  AppendCharacter(':');
  AppendSigned(minute, 2);
  AppendCharacter(':');
  AppendSigned(second, 2);
  AppendCharacter(':');
  AppendUnsigned(microseconds, 6);
}

void LineBuilder::AppendLongerBytes(const char* text, size_t length) {
  if (Grow(length)) {
    memcpy(text_ + length_, text, length);
    length_ += length;
    return;
  }
  // No memory for the whole output: what was built goes first, then the
  // text in parts of at most the room, each an output of its own, cut
  // between characters so that a line reopened between two parts never
  // splits one.
  WriteBuilt();
  while (length > 0) {
    size_t part = length < room_ - 1 ? length : room_ - 1;
    if (part < length) {
      size_t whole = FitLength(text, part);
      if (whole > 0) part = whole;
    }
    memcpy(text_, text, part);
    length_ = part;
    text += part;
    length -= part;
    if (length > 0) WriteBuilt();
  }
}

void LineBuilder::MakeRoom(size_t bytes) {
  if (!Grow(bytes)) WriteBuilt();
}

bool LineBuilder::Grow(size_t bytes) {
  // A text that alone would take more than a quarter of the address space
  // cannot be had; the output then goes in parts.
  enum : size_t { kLargestRoom = 0x40000000 };
  if (bytes >= kLargestRoom - length_) return false;
  size_t needed = length_ + bytes + 1;
  size_t room = room_ * 2;
  while (room < needed) room *= 2;
  char* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kHeadroom + room));
  if (block == nullptr) return false;
  memcpy(block + kHeadroom, text_, length_);
  if (largerBlock_ != nullptr) HeapFree(GetProcessHeap(), 0, largerBlock_);
  largerBlock_ = block;
  text_ = block + kHeadroom;
  room_ = room;
  return true;
}

void LineBuilder::DropBuilt() {
  length_ = 0;
  if (largerBlock_ == nullptr) return;
  HeapFree(GetProcessHeap(), 0, largerBlock_);
  largerBlock_ = nullptr;
  text_ = buffer_ + kHeadroom;
  room_ = kRoom;
}

void LineBuilder::Format(const char* format, ...) {
  char piece[128];
  va_list arguments;
  va_start(arguments, format);
  int length = FormatTextV(piece, sizeof piece, format, arguments);
  va_end(arguments);
  AppendBytes(piece, static_cast<size_t>(length));
}

static_assert(LineBuilder::kHeadroom - LineBuilder::kReopenedStartRoom >= kClockLineRoom,
              "a clock line fits before a reopened line's start");

void LineBuilder::WriteBuilt() {
  TraceWriter* writer = writer_;
  size_t length = length_;
  length_ = 0;
  if (writer == nullptr || length == 0) return;
  char* bytes = text_;
  // Every line opens with CR LF: anything else would go on the line
  // written last, which may now be another connection's. The start is made
  // from what the builder and the reopener keep, so nothing of the host is
  // read here.
  // An output that may go on a reopened line may grow by its start, and
  // the first of a request by a clock line.
  bool opensItsLine = bytes[0] == '\r';
  bool clockAsked = requestStarts_;
  requestStarts_ = false;
  size_t most = length + (opensItsLine ? 0 : kReopenedStartRoom) +
                (clockAsked ? kHeadroom - kReopenedStartRoom : 0);
  bool lineTaken = writer->BeginOutput(most);
  char clock[kHeadroom - kReopenedStartRoom];
  size_t clockLength = clockAsked ? writer->ClockLine(clock, sizeof clock, !clockStarted_) : 0;
  if (clockLength != 0) clockStarted_ = true;
  // After a clock line, the line written last is no longer this request's.
  if ((lineTaken || clockLength != 0) && !opensItsLine) {
    char start[kReopenedStartRoom];
    memcpy(start, openLine_, openLineLength_);
    size_t startLength = openLineLength_;
    start[startLength] = 0;
    if (reopener_ != nullptr) {
      startLength += reopener_->ReopenedLineText(start + startLength, sizeof start - startLength);
    }
    memcpy(text_ - startLength, start, startLength);
    bytes -= startLength;
    length += startLength;
  }
  if (clockLength != 0) {
    memcpy(bytes - clockLength, clock, clockLength);
    bytes -= clockLength;
    length += clockLength;
  }
  writer->WritePiece(bytes, length);
  writer->EndOutput();
}

void LineBuilder::Finish() {
  WriteBuilt();
  if (largerBlock_ != nullptr) DropBuilt();
}
