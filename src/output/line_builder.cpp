#include "output/line_builder.h"

#include <stdarg.h>
#include <string.h>

#include "core/trace_context.h"
#include "output/trace_writer.h"
#include "text/format_text.h"
#include "text/number_text.h"
#include "text/text_length.h"

LineBuilder::LineBuilder(TraceContext* context) : context_(context), length_(0), writing_(false) {}

int FormatLinePrefix(char* buffer, const void* requestBlock) {
  // "(%x): "
  size_t length = 0;
  buffer[length++] = '(';
  length += HexText(buffer + length, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(requestBlock)));
  buffer[length++] = ')';
  buffer[length++] = ':';
  buffer[length++] = ' ';
  buffer[length] = 0;
  return static_cast<int>(length);
}

void LineBuilder::AppendLongerText(const char* text) {
  // Copied and measured in one pass.
  size_t length = CopyTextWithin(Text() + length_, kRoom - length_, text);
  if (length == kTextDoesNotFit) return AppendAsNextPiece(text);
  length_ += length;
}

void LineBuilder::OpenRequestLine() {
  size_t length;
  const char* text = context_->OpenLineText(&length);
  static_assert(static_cast<size_t>(TraceContext::kOpenLineRoom) >= kTextStep,
                "the opening is read a step at a time");
  if (kRoom - length_ > kTextStep) {
    // One step of 16 bytes; the bytes after the opening are not part of the line.
    memcpy(Text() + length_, text, kTextStep);
    length_ += length;
    return;
  }
  AppendBytes(text, length);
}

void LineBuilder::AppendSignedText(int32_t value, int width) {
  // Straight into the line when the longest number fits; a number that
  // would not goes the way of any other text, so that lines break alike.
  if (length_ + kNumberTextRoom < kRoom) {
    length_ += SignedText(Text() + length_, value, width);
    return;
  }
  char digits[kNumberTextRoom];
  AppendBytes(digits, SignedText(digits, value, width));
}

void LineBuilder::AppendUnsignedText(uint64_t value, int digits) {
  if (length_ + kNumberTextRoom < kRoom) {
    length_ += UnsignedText(Text() + length_, value, digits);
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
    bool inPlace = length_ + kLength < kRoom;
    char* out = inPlace ? Text() + length_ : local;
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

void LineBuilder::AppendAsNextPiece(const char* text) {
  // What was built goes first, then the text.
  WritePiece();
  size_t length = strlen(text);
  if (length >= kRoom) {
    // Longer than the whole buffer: the text goes out on its own, unchanged.
    WriteOut(text, length);
    return;
  }
  memcpy(Text(), text, length);
  length_ = length;
}

void LineBuilder::AppendInParts(const char* text, size_t length) {
  WritePiece();
  while (length > 0) {
    if (length_ + 1 >= kRoom) WritePiece();
    size_t room = kRoom - 1 - length_;
    size_t part = length < room ? length : room;
    memcpy(Text() + length_, text, part);
    length_ += part;
    text += part;
    length -= part;
  }
}

void LineBuilder::Format(const char* format, ...) {
  char piece[128];
  va_list arguments;
  va_start(arguments, format);
  int length = FormatTextV(piece, sizeof piece, format, arguments);
  va_end(arguments);
  AppendBytes(piece, static_cast<size_t>(length));
}

void LineBuilder::WriteOut(const char* bytes, size_t length) {
  TraceWriter* writer = context_->writer;
  if (writer == 0 || length == 0) return;
  if (!writing_) {
    writing_ = true;
    // Every line opens with CR LF: anything else would go on the line
    // written last, which may now be another connection's.
    if (writer->BeginOutput() && bytes[0] != '\r') {
      char start[kHeadroom];
      size_t startLength = context_->ReopenedLineStart(start, sizeof start);
      if (bytes == Text()) {
        memcpy(Text() - startLength, start, startLength);
        bytes -= startLength;
        length += startLength;
      } else {
        writer->WritePiece(start, startLength);
      }
    }
  }
  writer->WritePiece(bytes, length);
}

void LineBuilder::WritePiece() {
  WriteOut(Text(), length_);
  length_ = 0;
}

void LineBuilder::Finish() {
  WritePiece();
  if (writing_) {
    writing_ = false;
    context_->writer->EndOutput();
  }
}
