#include "core/request_heading.h"

#include <string.h>

#include "text/text_ops.h"
#include "vocabulary/dbi_commands.h"
#include "vocabulary/operation_titles.h"

RequestHeading::RequestHeading(const TraceSettings& settings)
    : settings_(&settings), command_(0), afterCall_(false) {
  connectHeading_[0] = 0;
}

size_t RequestHeading::ReopenedLineText(char* out, size_t size) const {
  out[0] = 0;
  // The request's heading, as its first line holds it before the colon.
  const char* lead = command_ == DBI_UNIQUE_KEY ? " " : "";
  const char* heading = OperationTitle(command_, settings_->level);
  if (HasOwnHeading(command_) && connectHeading_[0] != 0) heading = connectHeading_;
  if (heading[0] != 0) {
    AppendText(out, size, lead);
    AppendText(out, size, heading);
    AppendText(out, size, ":");
  }
  if (afterCall_ && settings_->showDbiNames != 0) {
    AppendText(out, size, "(");
    AppendText(out, size, DbiCommandName(command_));
    AppendText(out, size, ")");
  }
  return strlen(out);
}
