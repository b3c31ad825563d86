#pragma once
// Builds the output of one phase of a request (what is written before the
// driver is called, or after it returns) in a buffer of its own, so that it
// reaches the trace file in one write: its lines stay whole when
// connections share the file, and it costs one system call instead of one
// per line or fragment.
//
// The whole output is built before anything of it is written, so that no
// text of the host is read while the file's write lock is held: a fault in
// host memory then never leaves the lock taken. An output longer than the
// fixed buffer moves to a larger block from the process heap, given back
// once the output is written. Without memory for one, what was built goes
// out as an output of its own and the building goes on: the output then
// takes several writes, each ending between two characters, and each that
// would go on another connection's line reopens its own.
//
// When an output is written and another connection of the process wrote to
// the file since this connection's last write (or a write was refused), an
// output that begins on the current line (a timing suffix, a label) is put
// on a reopened line of its own: CR LF, the prefix, and what the line
// reopener gives (LineReopener), in the room kept free before the buffer's
// text. Used on one thread, for one output at a time.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "output/line_reopener.h"
#include "text/number_text.h"
#include "text/text_length.h"

class TraceWriter;

class LineBuilder {
 public:
  // Room of the text, and the room kept before it for a reopened line's
  // start and a clock line.
  enum { kRoom = 4096, kReopenedStartRoom = 256, kHeadroom = kReopenedStartRoom + 64 };

  // Builds the lines about `requestBlock` for `writer` (nothing is written
  // while it is a null pointer), asking `reopener` what a reopened line
  // repeats after its prefix (the prefix alone without one).
  LineBuilder(TraceWriter* writer, const LineReopener* reopener, const void* requestBlock);
  ~LineBuilder();
  LineBuilder(const LineBuilder&) = delete;
  LineBuilder& operator=(const LineBuilder&) = delete;

  // The writer of the outputs from now on.
  void SetWriter(TraceWriter* writer) { writer_ = writer; }

  // With `on`, the first output of each request asks the writer for the
  // clock line due before it (CLOCK), and the connection's first such
  // output always has one.
  void UseClock(bool on) { clock_ = on; }

  // A request begins: its first output, whichever it is, may have a clock
  // line before it; its others never, so none comes between a request's
  // title and its timing.
  void BeginRequest() { requestStarts_ = clock_; }

  // Appends CR LF and the line prefix "(%x): " with the request block address.
  void OpenRequestLine();

  // CR LF and the line prefix, with which every request line opens;
  // `length` receives its length, at most 14. The text is kept in
  // kOpenLineRoom bytes, so a step of 16 may read it whole.
  enum { kOpenLineRoom = 24 };
  const char* OpenLineText(size_t* length) const {
    *length = openLineLength_;
    return openLine_;
  }

  // Appends a NUL-terminated text; a text pointer of 0 appends nothing.
  // Most host texts end within one step of 16 bytes: those are copied and
  // measured here, in the caller, the others out of line.
  void Append(const char* text) {
    if (text == nullptr) return;
    if (room_ - length_ > kTextStep && TextStepStaysInPage(text)) {
      unsigned terminators = CopyTextStep(text_ + length_, text);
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
    if (length_ + 1 >= room_) MakeRoom(1);
    text_[length_++] = character;
  }

  // Appends the first `length` bytes of `text`.
  void AppendBytes(const char* text, size_t length) {
    if (length_ + length >= room_) return AppendLongerBytes(text, length);
    // A loop rather than a library call: the pieces are a few bytes long.
    char* out = text_ + length_;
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
  // of an output that had no memory for its length. Nothing is written
  // when nothing was built.
  void Finish();

  // Drops what was built and not written: the leftovers of a request whose
  // formatting never finished (a host that survived a fault in the module).
  void Discard() {
    if (length_ != 0 || largerBlock_ != nullptr) DropBuilt();
  }

 private:
  // Makes room for `bytes` more (and the byte kept free): a larger block,
  // or, without one, what was built written as an output of its own.
  void MakeRoom(size_t bytes);
  // Moves the text to a larger block with room for `bytes` more. Returns
  // false, leaving everything as it was, when the process heap has none.
  bool Grow(size_t bytes);
  // Writes what was built as an output of its own, reopening its line
  // where that is due, and starts again with nothing built.
  void WriteBuilt();
  void DropBuilt();

  // A `value` below 100 in at least `places` digits (at most 2).
  // A number that does not fit starts the next piece, as any text does.
  void AppendSmall(uint32_t value, int places) {
    bool two = value >= 10 || places == 2;
    if (length_ + 2 >= room_) MakeRoom(2);
    if (two) {
      PutTwoDigits(text_ + length_, value);
      length_ += 2;
    } else {
      text_[length_++] = static_cast<char>('0' + value);
    }
  }
  void AppendSignedText(int32_t value, int width);
  void AppendUnsignedText(uint64_t value, int digits);

  // Append of a text that is longer than a step, ends near a page boundary
  // or comes near the end of the buffer.
  void AppendLongerText(const char* text);

  // The slow path of Append and AppendBytes: the text does not fit in what
  // is left of the room.
  void AppendLongerBytes(const char* text, size_t length);

  TraceWriter* writer_;
  const LineReopener* reopener_;
  // CLOCK is on; the next output is the first of its request; the
  // connection has had its first clock line.
  bool clock_;
  bool requestStarts_;
  bool clockStarted_;
  // Made once: it opens most lines of every request.
  char openLine_[kOpenLineRoom];
  size_t openLineLength_;
  // Where the text is built: after the headroom of the fixed buffer, or of
  // the larger block while there is one; and its room.
  char* text_;
  size_t room_;
  char* largerBlock_;
  // Bytes built so far, from text_ on. One byte of the room is always kept
  // free (a text is measured by copying it with its terminator). Bytes
  // after the text may hold the rest of a copy's last step.
  size_t length_;
  char buffer_[kHeadroom + kRoom];
};

// Writes the line prefix "(%x): " of `requestBlock` into `buffer` (room of at
// least 16 bytes: eight digits at most, 13 bytes with the zero) and returns
// its length.
int FormatLinePrefix(char* buffer, const void* requestBlock);
