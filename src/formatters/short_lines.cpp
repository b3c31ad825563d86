// The short lines, before and after the driver call.

#include "formatters/short_lines.h"

#include <string.h>

#include "host/host_records.h"
#include "host/host_runtime.h"
#include "text/number_text.h"
#include "text/text_ops.h"

namespace {

// The size of a count line's block: the length of "\r\n" and of `sizeText`,
// and `extraRoom`. The text is shorter than the line; the room it adds
// still holds the longest line (43 bytes).
template <size_t kSizeTextRoom>
constexpr uint32_t CountBlockSize(const char (&)[kSizeTextRoom], uint32_t extraRoom) {
  return static_cast<uint32_t>(sizeof "\r\n" - 1 + kSizeTextRoom - 1) + extraRoom;
}

// The blocks' sizes: each line's format text and a margin, 30 bytes for
// the rows and 35 for the columns, as the trace has always taken them from
// the host allocator: 55 and 54 bytes, both above the longest line.
constexpr uint32_t kAffectedRowsBlockSize = CountBlockSize("%s ^ %ld Rows Affected ", 30);
constexpr uint32_t kSelectItemsBlockSize = CountBlockSize("%s ^ %ld Columns ", 35);
static_assert(kAffectedRowsBlockSize == 55 && kSelectItemsBlockSize == 54,
              "the count lines' blocks keep their sizes");

// Room of a count line as it is made: the longest, 43 bytes, and more.
enum : size_t { kCountLineRoom = 64 };

// "%s(%x): ^ %ld<countWords>" with "\r\n", made by hand as the other lines
// are, in a block of `size` bytes from the host allocator.
void AppendCountLine(const RequestView& request, LineBuilder& line, const char* countWords,
                     uint32_t size) {
  char* buffer = static_cast<char*>(HostAllocate(size));
  // Made in the local buffer, then copied into the block, bounded by its
  // size. Without a block the line goes into the output from the local one.
  char text[kCountLineRoom];
  size_t length;
  const char* opening = line.OpenLineText(&length);
  memcpy(text, opening, length);
  text[length++] = '^';
  text[length++] = ' ';
  length += SignedText(text + length, request.Int32(RequestField::ResultSlot), 0);
  text[length] = 0;
  AppendText(text, sizeof text, countWords);
  if (buffer != nullptr) {
    CopyText(buffer, size, text);
    line.Append(buffer);
    HostFree(buffer);
  } else {
    line.Append(text);
  }
}

}  // namespace

void TraceDebugMessage(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  if (const char* message = request.Text(RequestField::SecondArgument)) {
    line.OpenRequestLine();
    line.Append(message);
  }
}

void TraceErrorLine(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  // "\r\n(%x): ", then "\r\n Error %ld ", "(rc %ld)" and " : " with the text:
  // the line with the prefix stays empty.
  line.OpenRequestLine();
  line.AppendLiteral("\r\n Error ");
  line.AppendSigned(request.ReturnCode());
  line.AppendCharacter(' ');
  int32_t dbmsCode = request.Int32(RequestField::DbmsReturnCode);
  if (dbmsCode != 0) {
    line.AppendLiteral("(rc ");
    line.AppendSigned(dbmsCode);
    line.AppendCharacter(')');
  }
  const char* errorText = request.HeldText(RequestField::ErrorText);
  if (errorText[0] != 0) {
    line.AppendLiteral(" : ");
    // Bounded by its room in the record, whatever the driver left there.
    line.AppendBytes(errorText, strnlen(errorText, kErrorTextRoom));
  }
}

void TraceAffectedRows(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  AppendCountLine(request, line, " Rows Affected ", kAffectedRowsBlockSize);
}

void TraceSelectItemCount(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  AppendCountLine(request, line, " Columns ", kSelectItemsBlockSize);
}

void TraceUniqueKeyAnswer(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  line.OpenRequestLine();
  line.Append(request.Int32(RequestField::ResultSlot) != 0 ? "YES, unique key found"
                                                           : "NO, unique key not found");
}

void TraceOuterJoinSyntax(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  const void* record = request.Record(RequestField::FirstArgument);
  if (record == nullptr) return;
  const char* syntax = ReadPointer<char>(record, OuterJoinField::Syntax);
  if (syntax == nullptr) syntax = request.Text(RequestField::ResultSlot);
  line.OpenRequestLine();
  line.AppendLiteral(" SYNTAX=");
  line.Append(syntax);
}

void TraceBlobLength(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  if (const void* record = request.Record(RequestField::ResultSlot)) {
    line.AppendLiteral(" LENGTH=");  // " LENGTH=%ld"
    line.AppendSigned(ReadInt32(record, 0));
  }
}
