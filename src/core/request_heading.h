#pragma once
// What a connection keeps of the request under way, so that a line
// reopened in its name (LineReopener) repeats the request's heading with
// its colon and, once the driver has been called, the command-name label.
// Kept from the connection's own state only: the heading is made while the
// request is traced, and the reopened line while the file's lock is held.

#include <stddef.h>
#include <stdint.h>

#include "formatters/connect.h"
#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_reopener.h"
#include "vocabulary/dbi_commands.h"

class RequestHeading : public LineReopener {
 public:
  // For the connection whose settings are `settings`, which outlive it.
  explicit RequestHeading(const TraceSettings& settings);

  // Request `request` begins: its command, not yet forwarded, and the
  // heading of a connect request, which is the request's own text.
  void Begin(const RequestView& request) {
    command_ = request.Command();
    afterCall_ = false;
    if (HasOwnHeading(command_)) ConnectHeading(request, connectHeading_);
  }

  // The driver has returned from `command`. Set anew, since a driver that
  // calls back into the trace has run a request of its own in between.
  void AfterCall(int32_t command) {
    command_ = command;
    afterCall_ = true;
  }

  // The heading with its colon (the title, or a connect request's own
  // heading), and after the driver call the label where labels are on.
  size_t ReopenedLineText(char* out, size_t size) const override;

 private:
  const TraceSettings* settings_;
  int32_t command_;
  bool afterCall_;
  char connectHeading_[kConnectHeadingRoom];
};
