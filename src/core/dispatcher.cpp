// The dispatcher: every request of a traced connection is traced, forwarded
// to the real driver, timed, and traced again with its outcome.

#include <string.h>

#include "core/timing.h"
#include "core/trace_context.h"
#include "host/host_runtime.h"
#include "output/line_builder.h"
#include "text/number_text.h"
#include "text/text_ops.h"
#include "vocabulary/dbi_commands.h"

int TraceContext::Dispatch() {
  int32_t command = ReadInt32(requestBlock, RequestField::CommandCode);
  requestCommand_ = command;
  afterCall_ = 0;
  // A host that survived a fault in an earlier request's formatting may
  // have left part of its output here.
  output_.Discard();
  int timed = 1;
  WritePreCallDetails(command, &timed);
  if (showDbiNames != 0) {
    output_.AppendCharacter('(');
    output_.Append(DbiCommandName(command));
    output_.AppendCharacter(')');
  }
  // In the file before the driver has the request, so that a request that
  // never returns still shows.
  output_.Finish();

  // Only the driver's own work is timed: everything written so far is before
  // the start reading.
  int measure = timed != 0 && timing != 0;
  TimingStart start = {0, 0};
  if (measure) start = StartTiming(*this);

  if (driverDispatcher == 0) return 0;
  driverDispatcher(requestBlock);
  // Set again: a driver that calls back into the trace has run a request of
  // its own in between.
  requestCommand_ = command;
  afterCall_ = 1;

  if (measure) {
    char suffix[80];
    int length = FormatTimingSuffix(*this, start, suffix, sizeof suffix);
    if (length > 0) output_.AppendBytes(suffix, static_cast<size_t>(length));
  }
  if (ReadInt32(requestBlock, RequestField::ReturnCode) != 0) WriteErrorLine();
  WritePostCallDetails(command);
  output_.Finish();
  // The connection's trace ends here; `this` is gone afterwards.
  if (command == DBI_SHUTDOWN_INTERFACE) delete this;
  return 0;
}

size_t TraceContext::ReopenedLineStart(char* out, size_t size) const {
  size_t length = openLineLength_;
  memcpy(out, openLine_, length);
  out[length] = 0;
  // The request's heading, as its first line holds it before the colon.
  const char* lead = requestCommand_ == DBI_UNIQUE_KEY ? " " : "";
  const char* heading = OperationTitle(requestCommand_);
  if ((requestCommand_ == DBI_CONNECT || requestCommand_ == DBI_DIALOG_CONNECT) &&
      connectHeading_[0] != 0) {
    heading = connectHeading_;
  }
  if (heading[0] != 0) {
    AppendText(out, size, lead);
    AppendText(out, size, heading);
    AppendText(out, size, ":");
  }
  if (afterCall_ != 0 && showDbiNames != 0) {
    AppendText(out, size, "(");
    AppendText(out, size, DbiCommandName(requestCommand_));
    AppendText(out, size, ")");
  }
  return strlen(out);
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
        output_.OpenRequestLine();
        output_.Append(message);
      }
      return;
    default: {
      const char* title = OperationTitle(command);
      if (title == 0 || title[0] == 0) {
        *timed = 0;  // nothing to hang a timing on
        return;
      }
      output_.OpenRequestLine();
      output_.Append(title);
      output_.AppendCharacter(':');
      return;
    }
  }
}

void TraceContext::WriteErrorLine() {
  // "\r\n(%x): ", then "\r\n Error %ld ", "(rc %ld)" and " : " with the text:
  // the line with the prefix stays empty.
  output_.OpenRequestLine();
  output_.AppendLiteral("\r\n Error ");
  output_.AppendSigned(ReadInt32(requestBlock, RequestField::ReturnCode));
  output_.AppendCharacter(' ');
  int32_t dbmsCode = ReadInt32(requestBlock, RequestField::DbmsReturnCode);
  if (dbmsCode != 0) {
    output_.AppendLiteral("(rc ");
    output_.AppendSigned(dbmsCode);
    output_.AppendCharacter(')');
  }
  const char* errorText = HeldText(requestBlock, RequestField::ErrorText);
  if (errorText[0] != 0) {
    output_.AppendLiteral(" : ");
    // Bounded by its room in the record, whatever the driver left there.
    output_.AppendBytes(errorText, strnlen(errorText, kErrorTextRoom));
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
  // the line goes into the output from the local one.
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
    output_.Append(buffer);
    HostFree(buffer);
  } else {
    output_.Append(line);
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
    case DBI_UNIQUE_KEY:
      output_.OpenRequestLine();
      output_.Append(ReadInt32(requestBlock, RequestField::ResultSlot) != 0
                         ? "YES, unique key found"
                         : "NO, unique key not found");
      return;
    case DBI_OUTERJOIN_SYNTAX:
      if (void* record = ReadPointer<void>(requestBlock, RequestField::FirstArgument)) {
        const char* syntax = ReadPointer<char>(record, OuterJoinField::Syntax);
        if (syntax == 0) syntax = ReadPointer<char>(requestBlock, RequestField::ResultSlot);
        output_.OpenRequestLine();
        output_.AppendLiteral(" SYNTAX=");
        output_.Append(syntax);
      }
      return;
    case DBI_READ_BLOB:
      if (void* record = ReadPointer<void>(requestBlock, RequestField::ResultSlot)) {
        output_.AppendLiteral(" LENGTH=");  // " LENGTH=%ld"
        output_.AppendSigned(ReadInt32(record, 0));
      }
      return;
    default:
      // DBI_SHUTDOWN_INTERFACE among them: the dispatcher ends the context
      // once this output is written.
      return;
  }
}
