// The dispatcher: every request of a traced connection is traced, forwarded
// to the real driver, timed, and traced again with its outcome.

#include <string.h>

#include "core/timing.h"
#include "core/trace_context.h"
#include "host/host_runtime.h"
#include "output/line_builder.h"
#include "text/format_text.h"
#include "text/number_text.h"
#include "text/text_ops.h"
#include "vocabulary/dbi_commands.h"

int TraceContext::Dispatch() {
  int32_t command = ReadInt32(requestBlock, RequestField::CommandCode);
  int timed = 1;
  WritePreCallDetails(command, &timed);

  if (showDbiNames != 0) {
    LineBuilder label(this);
    label.Append("(");
    label.Append(DbiCommandName(command));
    label.Append(")");
    label.Flush();
  }

  // Only the driver's own work is timed: everything written so far is before
  // the start reading.
  int measure = timed != 0 && timing != 0;
  TimingStart start = {0, 0};
  if (measure) start = StartTiming(*this);

  if (driverDispatcher == 0) return 0;
  driverDispatcher(requestBlock);

  if (measure) {
    char suffix[80];
    if (FormatTimingSuffix(*this, start, suffix, sizeof suffix) > 0) Write(suffix);
  }
  if (ReadInt32(requestBlock, RequestField::ReturnCode) != 0) WriteErrorLine();
  WritePostCallDetails(command);
  return 0;
}

void TraceContext::WritePreCallDetails(int32_t command, int* timed) {
  switch (command) {
    case DBI_COMPILE:
    case DBI_PREPARE:
    case DBI_PARSE:
    case DBI_RUNTIME_EXECUTE:
    case DBI_PREPARE_WITHPARM:
    case DBI_PREPARE_FOR_INPUT_PARMS:
      TraceStatement();
      return;
    case DBI_CONNECT:
      TraceConnect();
      return;
    case DBI_DIALOG_CONNECT:
      TraceDialogConnect();
      return;
    case DBI_TABLE_INFO:
    case DBI_COMPLETE_TABLE_INFO:
      TraceTableInfo();
      return;
    case DBI_COLUMNS_INFO:
      TraceColumnsInfo();
      return;
    case DBI_UNIQUE_KEY:
      TraceUniqueKey();
      return;
    case DBI_COLUMN_INFO:
      TraceColumnInfo();
      return;
    case DBI_PROC_PREPARE:
      TraceProcPrepare();
      return;
    case DBI_CHECK_TABLE:
      TraceCheckTable();
      return;
    case DBI_READ_BLOB:
      TraceReadBlob();
      return;
    case DBI_WRITE_BLOB:
      TraceWriteBlob();
      return;
    case DBI_RPC_EXECUTE:
      TraceRemoteProcedure();
      return;
    case DBI_BIND_FOR_INPUT_PARMS:
      if (showBindings != 0) TraceBindValues();
      return;
    case DBI_DEBUG_MESSAGE:
      if (const char* message = ReadPointer<char>(requestBlock, RequestField::SecondArgument)) {
        LineBuilder line(this);
        line.OpenRequestLine();
        line.Append(message);
        line.Flush();
      }
      return;
    default: {
      const char* title = OperationTitle(command);
      if (title == 0 || title[0] == 0) {
        *timed = 0;  // nothing to hang a timing on
        return;
      }
      LineBuilder line(this);
      line.OpenRequestLine();
      line.Append(title);
      line.AppendCharacter(':');
      line.Flush();
      return;
    }
  }
}

void TraceContext::WriteErrorLine() {
  size_t length;
  Write(OpenLineText(&length));
  char piece[80];
  FormatText(piece, sizeof piece, "\r\n Error %ld ",
             static_cast<long>(ReadInt32(requestBlock, RequestField::ReturnCode)));
  Write(piece);
  int32_t dbmsCode = ReadInt32(requestBlock, RequestField::DbmsReturnCode);
  if (dbmsCode != 0) {
    FormatText(piece, sizeof piece, "(rc %ld)", static_cast<long>(dbmsCode));
    Write(piece);
  }
  const char* errorText = HeldText(requestBlock, RequestField::ErrorText);
  if (errorText[0] != 0) {
    Write(" : ");
    // Bounded by its room in the record, whatever the driver left there.
    char text[kErrorTextRoom + 1];
    memcpy(text, errorText, kErrorTextRoom);
    text[kErrorTextRoom] = 0;
    Write(text);
  }
}

void TraceContext::WriteCountLine(const char* countWords, const char* sizeText,
                                  uint32_t extraRoom) {
  // The block is sized from a shorter text than the line; the room it adds
  // still holds the longest line (43 bytes).
  uint32_t size = static_cast<uint32_t>(strlen("\r\n") + strlen(sizeText)) + extraRoom;
  char* buffer = static_cast<char*>(HostAllocate(size));
  // "%s(%x): ^ %ld<countWords>" with "\r\n", made by hand as the other lines
  // are, then copied into the block, bounded by its size. Without a block
  // the line is written from the local one.
  char line[64];
  size_t length;
  const char* opening = OpenLineText(&length);
  memcpy(line, opening, length);
  line[length++] = '^';
  line[length++] = ' ';
  length += SignedText(line + length, ReadInt32(requestBlock, RequestField::ResultSlot), 0);
  line[length] = 0;
  AppendText(line, sizeof line, countWords);
  if (buffer != 0) {
    CopyText(buffer, size, line);
    Write(buffer);
    HostFree(buffer);
  } else {
    Write(line);
  }
}

void TraceContext::WritePostCallDetails(int32_t command) {
  int32_t returnCode = ReadInt32(requestBlock, RequestField::ReturnCode);
  switch (command) {
    case DBI_DESCRIBE:
    case DBI_SELBIND:
      if (showBindings != 0 && returnCode == 0) TraceColumnDescriptions();
      return;
    case DBI_FETCHNEXT:
      if ((level & 1) && returnCode == 0) TraceFetchedRow();
      return;
    case DBI_RTFETCHNEXT:
      if ((level & 1) && returnCode == 0) TraceFetchedBuffer();
      return;
    case DBI_GET_SELECT_INFO:
    case DBI_BIND_SELECT_BUFFER:
      if (showBindings != 0) TraceSelectBuffer();
      return;
    case DBI_GET_AFFECTED_ROWS:
      WriteCountLine(" Rows Affected ", "%s ^ %ld Rows Affected ", 30);
      return;
    case DBI_GET_SELECT_ITEMS:
      WriteCountLine(" Columns ", "%s ^ %ld Columns ", 35);
      return;
    case DBI_UNIQUE_KEY: {
      LineBuilder line(this);
      line.OpenRequestLine();
      line.Append(ReadInt32(requestBlock, RequestField::ResultSlot) != 0
                      ? "YES, unique key found"
                      : "NO, unique key not found");
      line.Flush();
      return;
    }
    case DBI_OUTERJOIN_SYNTAX:
      if (void* record = ReadPointer<void>(requestBlock, RequestField::FirstArgument)) {
        const char* syntax = ReadPointer<char>(record, OuterJoinField::Syntax);
        if (syntax == 0) syntax = ReadPointer<char>(requestBlock, RequestField::ResultSlot);
        LineBuilder line(this);
        line.OpenRequestLine();
        line.Append(" SYNTAX=");
        line.Append(syntax);
        line.Flush();
      }
      return;
    case DBI_READ_BLOB:
      if (void* record = ReadPointer<void>(requestBlock, RequestField::ResultSlot)) {
        LineBuilder piece(this);
        piece.Format(" LENGTH=%ld", static_cast<long>(ReadInt32(record, 0)));
        piece.Flush();
      }
      return;
    case DBI_SHUTDOWN_INTERFACE:
      // The connection's trace ends here; `this` is gone afterwards.
      delete this;
      return;
    default:
      return;
  }
}
