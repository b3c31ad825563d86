#pragma once
// Builds the output of one phase of a request (what is written before the
// driver is called, or after it returns) in a fixed buffer, so that it
// reaches the trace file in one write: its lines stay whole when
// connections share the file, and it costs one system call instead of one
// per line or fragment.
//
// An output longer than the buffer goes out in pieces, with the process's
// write lock held from the first to the last (see TraceWriter), so nothing
// of another connection comes between them. A text that does not fit in
// what is left of the buffer is never cut: what was built so far goes out
// first, then the text, as a piece of its own when it is longer than the
// whole buffer. The bytes in the file are the same either way.
//
// When the output's first piece is written and another connection of the
// process wrote to the file since this connection's last write, an output
// that begins on the current line (a timing suffix, a label) is put on a
// reopened line of its own: the trace context makes its start
// (TraceContext::ReopenedLineStart), which goes into the room kept free
// before the buffer's text. Used on one thread, for one output at a time.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "text/number_text.h"
#include "text/text_length.h"

class TraceContext;

class LineBuilder {
 public:
  // Room of the text, and the room kept before it for a reopened line's start.
  enum { kRoom = 4096, kHeadroom = 256 };

  explicit LineBuilder(TraceContext* context);

  // Appends CR LF and the line prefix "(%x): " with the request block address.
  void OpenRequestLine();

  // Appends a NUL-terminated text; a text pointer of 0 appends nothing.
  // Most host texts end within one step of 16 bytes: those are copied and
  // measured here, in the caller, the others out of line.
  void Append(const char* text) {
    if (text == 0) return;
    if (kRoom - length_ > kTextStep && TextStepStaysInPage(text)) {
      unsigned terminators = CopyTextStep(Text() + length_, text);
      if (terminators != 0) {
        length_ += LowestSetBit(terminators);
        return;
      }
    }
    AppendLongerText(text);
  }

  // Appends a text whose length the compiler knows: a fixed word of the
  // trace ("=", ",len=").
  template <size_t kSize>
  void AppendLiteral(const char (&text)[kSize]) {
    AppendBytes(text, kSize - 1);
  }

  // Appends one character.
  void AppendCharacter(char character) {
    if (length_ + 1 >= kRoom) WritePiece();
    Text()[length_++] = character;
  }

  // Appends the first `length` bytes of `text`.
  void AppendBytes(const char* text, size_t length) {
    if (length_ + length >= kRoom) return AppendInParts(text, length);
    // A loop rather than a library call: the pieces are a few bytes long.
    char* out = Text() + length_;
    for (size_t i = 0; i < length; ++i) out[i] = text[i];
    length_ += length;
  }

  // Appends a formatted piece. Only for formats whose result is short (numbers
  // and fixed words, up to 127 bytes); host texts go through Append.
  void Format(const char* format, ...);

  // Appends "%ld" of `value`, zero-filled to `width` characters ("%04d").
  // Numbers below 100 in at most two places, most of those the trace
  // writes, are made here in the caller.
  void AppendSigned(int32_t value, int width = 0) {
    if (static_cast<uint32_t>(value) < 100 && width <= 2) {
      return AppendSmall(static_cast<uint32_t>(value), width);
    }
    AppendSignedText(value, width);
  }

  // Appends at least `digits` decimal digits of `value` ("%lu", "%6.6lu").
  void AppendUnsigned(uint64_t value, int digits = 1) {
    if (value < 100 && digits <= 2) return AppendSmall(static_cast<uint32_t>(value), digits);
    AppendUnsignedText(value, digits);
  }

  // Appends the seven fields of a host date-time the way the host shows
  // them: "%02d-%02d-%04d %02d:%02d:%02d:%6.6lu" of the month, day, year,
  // hour, minute, second and microseconds.
  void AppendDateTime(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute,
                      int32_t second, uint32_t microseconds);

  // Writes what was built and ends the output: one write, or the last
  // piece of an output that ran over the room. Nothing is written when
  // nothing was built.
  void Finish();

 private:
  char* Text() { return buffer_ + kHeadroom; }

  // Writes what was built as the next piece of the output, which goes on.
  void WritePiece();
  // Writes `length` bytes as the output's next piece, beginning the output
  // (and reopening the line, where that is due) when it is the first.
  void WriteOut(const char* bytes, size_t length);

  // A `value` below 100 in at least `places` digits (at most 2).
  // A number that does not fit starts the next piece, as any text does.
  void AppendSmall(uint32_t value, int places) {
    bool two = value >= 10 || places == 2;
    if (length_ + (two ? 2 : 1) >= kRoom) WritePiece();
    if (two) {
      PutTwoDigits(Text() + length_, value);
      length_ += 2;
    } else {
      Text()[length_++] = static_cast<char>('0' + value);
    }
  }
  void AppendSignedText(int32_t value, int width);
  void AppendUnsignedText(uint64_t value, int digits);

  // Append of a text that is longer than a step, ends near a page boundary
  // or comes near the end of the buffer.
  void AppendLongerText(const char* text);

  // The slow paths of Append and AppendBytes: the text does not fit in what
  // is left of the buffer.
  void AppendAsNextPiece(const char* text);
  void AppendInParts(const char* text, size_t length);

  TraceContext* context_;
  // Bytes built so far, from Text() on. One byte of the room is always kept
  // free (a text is measured by copying it with its terminator). Bytes
  // after the text may hold the rest of a copy's last step.
  size_t length_;
  // Whether the output has begun: a piece of it has been written.
  bool writing_;
  char buffer_[kHeadroom + kRoom];
};

// Writes the line prefix "(%x): " of `requestBlock` into `buffer` (room of at
// least 16 bytes: eight digits at most, 13 bytes with the zero) and returns
// its length.
int FormatLinePrefix(char* buffer, const void* requestBlock);
