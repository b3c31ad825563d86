#include "output/line_builder.h"

#include <stdarg.h>
#include <string.h>

#include "core/trace_context.h"
#include "text/format_text.h"
#include "text/number_text.h"

LineBuilder::LineBuilder(TraceContext* context) : context_(context), length_(0) {
  buffer_[0] = 0;
}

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

void LineBuilder::OpenRequestLine() {
  size_t length;
  const char* text = context_->OpenLineText(&length);
  AppendBytes(text, length);
}

void LineBuilder::AppendSigned(int32_t value, int width) {
  char digits[kNumberTextRoom];
  AppendBytes(digits, SignedText(digits, value, width));
}

void LineBuilder::AppendUnsigned(uint64_t value, int digits) {
  char text[kNumberTextRoom];
  AppendBytes(text, UnsignedText(text, value, digits));
}

void LineBuilder::AppendAfterFlush(const char* text) {
  // What was built goes first, then the text.
  buffer_[length_] = 0;
  Flush();
  size_t length = strlen(text);
  if (length >= kRoom) {
    // Longer than the whole buffer: the text goes out on its own, unchanged.
    context_->Write(text);
    return;
  }
  memcpy(buffer_, text, length + 1);
  length_ = length;
}

void LineBuilder::AppendInParts(const char* text, size_t length) {
  Flush();
  while (length > 0) {
    if (length_ + 1 >= kRoom) Flush();
    size_t room = kRoom - 1 - length_;
    size_t part = length < room ? length : room;
    memcpy(buffer_ + length_, text, part);
    length_ += part;
    buffer_[length_] = 0;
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

void LineBuilder::Flush() {
  if (length_ == 0) return;
  context_->Write(buffer_);
  length_ = 0;
  buffer_[0] = 0;
}
