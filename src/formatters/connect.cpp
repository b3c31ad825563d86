// The connection requests, with the parameters that the host hands the
// driver.

#include "core/trace_context.h"
#include "formatters/password_mask.h"
#include "output/line_builder.h"
#include "text/text_ops.h"

namespace {

// One parameter line, only when the parameter is present. DBMS parameters
// are written with the values of their password keys masked.
void WriteParameter(LineBuilder& line, const char* key, const char* text, bool isDbParm) {
  if (!IsPresent(text)) return;
  line.OpenRequestLine();
  line.Append(key);
  if (isDbParm) {
    AppendMaskedDbParm(line, text);
  } else {
    line.Append(text);
  }
}

}  // namespace

void TraceContext::TraceConnect() {
  LineBuilder& line = output_;
  line.OpenRequestLine();
  line.Append("CONNECT TO ");
  // Bounded by its room in the block, should the host leave it unterminated.
  const char* dbmsName = HeldText(requestBlock, RequestField::DbmsName);
  size_t nameLength = strnlen(dbmsName, kDbmsNameRoom);
  line.AppendBytes(dbmsName, nameLength);
  line.Append(":");
  // Kept for a line reopened in this request's name; the block's room
  // always fits.
  static_assert(sizeof "CONNECT TO " + kDbmsNameRoom <= kHeadingRoom, "the heading fits");
  memcpy(connectHeading_, "CONNECT TO ", 11);
  memcpy(connectHeading_ + 11, dbmsName, nameLength);
  connectHeading_[11 + nameLength] = 0;

  WriteParameter(line, "USERID=", ReadPointer<char>(requestBlock, RequestField::UserId), false);
  WriteParameter(line, "DATABASE=", ReadPointer<char>(requestBlock, RequestField::Database), false);
  WriteParameter(line, "LOGID=", ReadPointer<char>(requestBlock, RequestField::LogId), false);
  WriteParameter(line, "LOCK=", ReadPointer<char>(requestBlock, RequestField::Lock), false);
  WriteParameter(line, "DBPARM=", ReadPointer<char>(requestBlock, RequestField::DbParm), true);
  WriteParameter(line, "SERVER=", ReadPointer<char>(requestBlock, RequestField::Server), false);
}

void TraceContext::TraceDialogConnect() {
  connectHeading_[0] = 0;
  const void* dialog = ReadPointer<void>(requestBlock, RequestField::SecondArgument);
  if (dialog == 0) return;
  LineBuilder& line = output_;
  line.OpenRequestLine();
  line.Append("DIALOG CONNECT");
  CopyText(connectHeading_, kHeadingRoom, "DIALOG CONNECT");
  const char* dbmsName = ReadPointer<char>(dialog, DialogConnectField::DbmsName);
  if (IsPresent(dbmsName)) {
    line.Append(" TO ");
    line.Append(dbmsName);
    // A reopened line repeats at most the heading's room of it.
    AppendText(connectHeading_, kHeadingRoom, " TO ");
    AppendText(connectHeading_, kHeadingRoom, dbmsName);
  }
  line.Append(":");

  WriteParameter(line, "USERID=", ReadPointer<char>(dialog, DialogConnectField::UserId), false);
  WriteParameter(line, "LOGID=", ReadPointer<char>(dialog, DialogConnectField::LogId), false);
  WriteParameter(line, "SERVER=", ReadPointer<char>(dialog, DialogConnectField::Server), false);
  WriteParameter(line, "DATA=", ReadPointer<char>(dialog, DialogConnectField::Data), false);
  WriteParameter(line, "LOCK=", ReadPointer<char>(dialog, DialogConnectField::Lock), false);
  WriteParameter(line, "DBPARM=", ReadPointer<char>(dialog, DialogConnectField::DbParm), true);
}
