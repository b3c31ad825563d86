// The connection requests, with the parameters that the host hands the
// driver.

#include "formatters/connect.h"

#include <string.h>

#include "formatters/password_mask.h"
#include "text/text_ops.h"
#include "vocabulary/dbi_commands.h"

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

// The DBMS name held in the block, bounded by its room there, should the
// host leave it unterminated.
size_t HeldDbmsNameLength(const char* dbmsName) { return strnlen(dbmsName, kDbmsNameRoom); }

}  // namespace

void TraceConnect(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  line.OpenRequestLine();
  line.Append("CONNECT TO ");
  const char* dbmsName = request.HeldText(RequestField::DbmsName);
  line.AppendBytes(dbmsName, HeldDbmsNameLength(dbmsName));
  line.Append(":");

  WriteParameter(line, "USERID=", request.Text(RequestField::UserId), false);
  WriteParameter(line, "DATABASE=", request.Text(RequestField::Database), false);
  WriteParameter(line, "LOGID=", request.Text(RequestField::LogId), false);
  WriteParameter(line, "LOCK=", request.Text(RequestField::Lock), false);
  WriteParameter(line, "DBPARM=", request.Text(RequestField::DbParm), true);
  WriteParameter(line, "SERVER=", request.Text(RequestField::Server), false);
}

void TraceDialogConnect(const RequestView& request, const TraceSettings&, LineBuilder& line) {
  const void* dialog = request.Record(RequestField::SecondArgument);
  if (dialog == nullptr) return;
  line.OpenRequestLine();
  line.Append("DIALOG CONNECT");
  const char* dbmsName = ReadPointer<char>(dialog, DialogConnectField::DbmsName);
  if (IsPresent(dbmsName)) {
    line.Append(" TO ");
    line.Append(dbmsName);
  }
  line.Append(":");

  WriteParameter(line, "USERID=", ReadPointer<char>(dialog, DialogConnectField::UserId), false);
  WriteParameter(line, "LOGID=", ReadPointer<char>(dialog, DialogConnectField::LogId), false);
  WriteParameter(line, "SERVER=", ReadPointer<char>(dialog, DialogConnectField::Server), false);
  WriteParameter(line, "DATA=", ReadPointer<char>(dialog, DialogConnectField::Data), false);
  WriteParameter(line, "LOCK=", ReadPointer<char>(dialog, DialogConnectField::Lock), false);
  WriteParameter(line, "DBPARM=", ReadPointer<char>(dialog, DialogConnectField::DbParm), true);
}

void ConnectHeading(const RequestView& request, char* out) {
  out[0] = 0;
  if (request.Command() == DBI_CONNECT) {
    // The block's room always fits.
    static_assert(sizeof "CONNECT TO " + kDbmsNameRoom <= kConnectHeadingRoom, "the heading fits");
    const char* dbmsName = request.HeldText(RequestField::DbmsName);
    size_t nameLength = HeldDbmsNameLength(dbmsName);
    memcpy(out, "CONNECT TO ", 11);
    memcpy(out + 11, dbmsName, nameLength);
    out[11 + nameLength] = 0;
    return;
  }
  const void* dialog = request.Record(RequestField::SecondArgument);
  if (dialog == nullptr) return;
  CopyText(out, kConnectHeadingRoom, "DIALOG CONNECT");
  const char* dbmsName = ReadPointer<char>(dialog, DialogConnectField::DbmsName);
  if (IsPresent(dbmsName)) {
    // A reopened line repeats at most the heading's room of the name.
    AppendText(out, kConnectHeadingRoom, " TO ");
    AppendText(out, kConnectHeadingRoom, dbmsName);
  }
}
