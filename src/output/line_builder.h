#pragma once
// Builds one trace line in a fixed local buffer, so that a line reaches the
// trace file in one write: it stays whole when connections share the file,
// and costs one system call instead of one per fragment.
//
// A text that does not fit in what is left of the buffer is never cut: what
// was built so far goes out first, then the text, as a piece of its own when
// it is longer than the whole buffer. The bytes in the file are the same
// either way. Used on one thread, for one line at a time.

#include <stddef.h>
#include <stdint.h>

class TraceContext;

class LineBuilder {
 public:
  enum { kRoom = 1024 };

  explicit LineBuilder(TraceContext* context);

  // Appends CR LF and the line prefix "(%x): " with the request block address.
  void OpenRequestLine();

  // Appends a NUL-terminated text; a text pointer of 0 appends nothing.
  void Append(const char* text) {
    if (text == 0) return;
    // Copied and measured in one pass: most pieces are a few bytes long, and
    // a separate length and copy cost more than the bytes themselves.
    char* out = buffer_ + length_;
    char* const last = buffer_ + kRoom - 1;
    const char* in = text;
    while (out < last && *in != 0) *out++ = *in++;
    if (*in != 0) return AppendAfterFlush(text);
    *out = 0;
    length_ = static_cast<size_t>(out - buffer_);
  }

  // Appends the first `length` bytes of `text`.
  void AppendBytes(const char* text, size_t length) {
    if (length_ + length >= kRoom) return AppendInParts(text, length);
    char* out = buffer_ + length_;
    for (size_t i = 0; i < length; ++i) out[i] = text[i];
    length_ += length;
    buffer_[length_] = 0;
  }

  // Appends a formatted piece. Only for formats whose result is short (numbers
  // and fixed words, up to 127 bytes); host texts go through Append.
  void Format(const char* format, ...);

  // Appends "%ld" of `value`, zero-filled to `width` characters ("%04d").
  void AppendSigned(int32_t value, int width = 0);

  // Appends at least `digits` decimal digits of `value` ("%lu", "%6.6lu").
  void AppendUnsigned(uint64_t value, int digits = 1);

  // Writes what was built as one piece and starts a new one. Nothing is
  // written when nothing was built.
  void Flush();

  // The text built so far, NUL-terminated.
  const char* Text() const { return buffer_; }

 private:
  // The slow paths of Append and AppendBytes: the text does not fit in what
  // is left of the buffer.
  void AppendAfterFlush(const char* text);
  void AppendInParts(const char* text, size_t length);

  TraceContext* context_;
  size_t length_;
  char buffer_[kRoom];
};

// Writes the line prefix "(%x): " of `requestBlock` into `buffer` (room of at
// least 16 bytes: eight digits at most, 13 bytes with the zero) and returns
// its length.
int FormatLinePrefix(char* buffer, const void* requestBlock);
