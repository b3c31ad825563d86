// The dispatcher: every request of a traced connection is traced, forwarded
// to the real driver, timed, and traced again with its outcome. What is
// traced for each command is the command table's.

#include "core/command_table.h"
#include "core/timing.h"
#include "core/trace_context.h"
#include "formatters/short_lines.h"
#include "output/trace_writer.h"
#include "vocabulary/dbi_commands.h"
#include "vocabulary/operation_titles.h"

namespace {

// The title line of a command without a formatter of its own. Returns
// false, having built nothing, when the command has no title.
bool WriteTitleLine(LineBuilder& line, int32_t command, const LevelFlags& level) {
  const char* title = OperationTitle(command, level);
  if (title[0] == 0) return false;
  line.OpenRequestLine();
  line.Append(title);
  line.AppendCharacter(':');
  return true;
}

}  // namespace

int TraceContext::Dispatch() {
  // A host that survived a fault in an earlier request's formatting may
  // have left part of its output here.
  output_.Discard();
  output_.BeginRequest();
  const int32_t command = request_.Command();
  // A block keeps the driver it was bound to until it is shut down: a later
  // connect whose DBMS name leads elsewhere is refused, not served by it.
  // Checked first, so that its DBMS name is traced upper-cased as the
  // first connect's is.
  const bool firstRequest = firstRequestPending_;
  firstRequestPending_ = false;
  const bool refused = !firstRequest &&
                       (command == DBI_CONNECT || command == DBI_DIALOG_CONNECT) &&
                       ConnectKeepsTheDriver() == 0;
  heading_.Begin(request_);
  const CommandEntry& entry = CommandEntryOf(command);
  bool timed = true;
  if (entry.preCall == nullptr) {
    // Nothing to hang a timing on without one.
    timed = WriteTitleLine(output_, command, settings_.level);
  } else if (NeedsAreMet(entry.preCallNeeds, settings_, 0)) {
    entry.preCall(request_, settings_, output_);
  }
  if (settings_.showDbiNames != 0) {
    output_.AppendCharacter('(');
    output_.Append(DbiCommandName(command));
    output_.AppendCharacter(')');
  }
  if (refused) {
    // Not forwarded, so not timed: the refusal is the request's outcome.
    TraceErrorLine(request_, settings_, output_);
    output_.Finish();
    return 0;
  }
  // In the file before the driver has the request, so that a request that
  // never returns still shows.
  output_.Finish();

  // Only the driver's own work is timed: everything written so far is before
  // the start reading.
  bool measure = timed && settings_.timing != 0;
  TimingStart start = {0, 0};
  if (measure) start = StartTiming(counterFrequency_);

  if (driverDispatcher_ == nullptr) return 0;
  driverDispatcher_(requestBlock_);
  heading_.AfterCall(command);

  if (measure) {
    char suffix[80];
    int length = FormatTimingSuffix(counterFrequency_, start, suffix, sizeof suffix);
    if (length > 0) output_.AppendBytes(suffix, static_cast<size_t>(length));
  }
  int32_t returnCode = request_.ReturnCode();
  if (returnCode != 0) TraceErrorLine(request_, settings_, output_);
  if (entry.postCall != nullptr && NeedsAreMet(entry.postCallNeeds, settings_, returnCode)) {
    entry.postCall(request_, settings_, output_);
  }
  output_.Finish();
  // What waits in a buffer is in the file when a connection ends; the
  // shutdown's own ending writes it as the writer closes.
  if (command == DBI_DISCONNECT && writer_ != nullptr) writer_->Flush();
  // The connection's trace ends here; `this` is gone afterwards.
  if (command == DBI_SHUTDOWN_INTERFACE) delete this;
  return 0;
}
