// A new trace context's initialisation: the trace writer, the banner that
// opens the connection's trace, and the binding of the real driver.

#include <stdint.h>
#include <string.h>

#include "core/trace_context.h"

#include "output/clock_line.h"
#include "output/trace_file_writer.h"
#include "resources/resource_ids.h"
#include "text/format_text.h"
#include "text/text_ops.h"
#include "vocabulary/dbi_commands.h"

namespace {

enum : unsigned {
  kLineRoom = 150,
  kBannerTextRoom = 20,
  kModuleNameRoom = 300,
  kBannerWidth = 53,  // columns before the closing "*/"
};

// The outcome of a request that no driver can serve: a failure the host
// shows with the error text, and no DBMS code, since no DBMS was asked.
enum : int32_t {
  kUnsupportedDbmsReturnCode = 999,
  kNoDbmsReturnCode = -1,
};

const char kBannerRule[] = "/*---------------------------------------------------*/";

}  // namespace

int TraceContext::Initialise() {
  TraceWriter* writer = nullptr;
  CreateTraceWriter(moduleInstance_, requestBlock_, settings_.bufferKiB, &writer);
  UseWriter(writer);
  WriteBanner();
  const char* named;
  size_t namedRoom;
  char* realDbmsName = BindableDbmsName(&named, &namedRoom);
  if (realDbmsName == nullptr || BindDriver(realDbmsName) == 0) {
    return ReportUnsupportedDbms(named, namedRoom);
  }
  firstRequestPending_ = true;
  return 1;
}

void TraceContext::WriteBanner() {
  // CR LF and the three lines, in one write, so that they stay together
  // when connections share the file.
  char banner[2 + 3 * kLineRoom];
  char line[kLineRoom];
  char firstText[kBannerTextRoom];
  char secondText[kBannerTextRoom];

  CopyText(banner, sizeof banner, "\r\n");
  AppendText(banner, sizeof banner, kBannerRule);
  AppendText(banner, sizeof banner, "\r\n");

  firstText[0] = 0;
  secondText[0] = 0;
  HostBannerTexts(firstText, secondText);
  firstText[kBannerTextRoom - 1] = 0;
  secondText[kBannerTextRoom - 1] = 0;
  int length = FormatText(line, sizeof line, "/*                 %s  %5.5s", firstText, secondText);
  // Exactly 53 columns: cut a longer text, pad a shorter one with blanks.
  size_t kept = FitLength(line, kBannerWidth);
  if (static_cast<size_t>(length) > kept) length = static_cast<int>(kept);
  memset(line + length, ' ', kBannerWidth - length);
  line[kBannerWidth] = 0;
  AppendText(line, sizeof line, "*/\r\n");
  AppendText(banner, sizeof banner, line);

  AppendText(banner, sizeof banner, kBannerRule);
  Write(banner);
}

char* TraceContext::BindableDbmsName(const char** named, size_t* namedRoom) {
  char* source = HeldText(requestBlock_, RequestField::DbmsName);
  size_t room = kDbmsNameRoom;
  if (ReadInt32(requestBlock_, RequestField::CommandCode) == DBI_DIALOG_CONNECT) {
    void* dialog = ReadPointer<void>(requestBlock_, RequestField::SecondArgument);
    if (dialog != nullptr) {
      char* chosen = ReadPointer<char>(dialog, DialogConnectField::DbmsName);
      if (IsPresent(chosen)) {
        source = chosen;
        room = SIZE_MAX;  // the host's own text, terminated where it ends
      }
    }
  }
  *named = source;
  *namedRoom = room;
  // A name in the block without its terminator inside its room would run
  // into the host's fields behind it, and upper-casing it would change them.
  if (strnlen(source, room) == room) return nullptr;
  if (source[0] == 0) return nullptr;
  char* blank = const_cast<char*>(FindCharacter(source, ' '));
  if (blank == nullptr) return nullptr;
  while (*blank == ' ') ++blank;
  if (*blank == 0) return nullptr;
  // The host sees the converted name afterwards.
  UpperCaseInPlace(blank);
  *named = blank;
  *namedRoom = room - static_cast<size_t>(blank - source);
  // A name that leads back to the trace would trace the trace.
  if (FindText(blank, "TRACE") != nullptr) return nullptr;
  return blank;
}

int TraceContext::DriverModuleName(const char* realDbmsName, char* moduleName) {
  // Cleared and terminated around the host's call, so that a service that
  // fills nothing leaves an empty name rather than stack contents.
  moduleName[0] = 0;
  HostDriverModuleName(ReadUInt32(requestBlock_, RequestField::HostHeap),
                       ReadUInt32(requestBlock_, RequestField::DriverLookupValue), moduleName,
                       realDbmsName);
  moduleName[kModuleNameRoom - 1] = 0;
  return moduleName[0] != 0 ? 1 : 0;
}

int TraceContext::BindDriver(const char* realDbmsName) {
  char moduleName[kModuleNameRoom];
  if (DriverModuleName(realDbmsName, moduleName) == 0) return 0;
  HMODULE driverModule = GetModuleHandleA(moduleName);
  if (driverModule == nullptr) driverModule = LoadLibraryA(moduleName);
  if (reinterpret_cast<uintptr_t>(driverModule) < 32) return 0;
  // A name that leads back to this module would have every request call
  // itself until the stack runs out.
  if (driverModule == moduleInstance_) return 0;
  // Stored as it comes: a null entry leaves the connection traced but
  // unforwarded.
  UseDriver(driverModule, HostDriverEntry(moduleName, driverModule));
  CopyText(boundDbmsName_, sizeof boundDbmsName_, realDbmsName);
  return 1;
}

int TraceContext::ConnectKeepsTheDriver() {
  // A context made without a name to bind by has nothing to compare.
  if (boundDbmsName_[0] == 0) return 1;
  const char* named;
  size_t namedRoom;
  char* realDbmsName = BindableDbmsName(&named, &namedRoom);
  if (realDbmsName == nullptr) {
    FailRequest(kUnsupportedDbmsString, named, namedRoom);
    return 0;
  }
  if (strcmp(realDbmsName, boundDbmsName_) == 0) return 1;
  // Another name for the same driver is that driver. A driver that the
  // process does not hold is not this one, and is not loaded for a request
  // that is refused.
  char moduleName[kModuleNameRoom];
  if (DriverModuleName(realDbmsName, moduleName) != 0 &&
      GetModuleHandleA(moduleName) == driverModule_) {
    return 1;
  }
  FailRequest(kOtherDbmsString, named, namedRoom, boundDbmsName_);
  return 0;
}

void TraceContext::FailRequest(unsigned resource, const char* name, size_t nameRoom,
                               const char* boundName) {
  char format[kLineRoom];
  format[0] = 0;
  LoadStringA(moduleInstance_, resource, format, sizeof format);
  WriteInt32(requestBlock_, RequestField::ReturnCode, kUnsupportedDbmsReturnCode);
  WriteInt32(requestBlock_, RequestField::DbmsReturnCode, kNoDbmsReturnCode);
  // The name as the host gave it, whole characters of it within its room;
  // an empty one is shown as such, so that the message names something.
  char shown[kErrorTextRoom];
  size_t length = FitLength(name, nameRoom < sizeof shown - 1 ? nameRoom : sizeof shown - 1);
  memcpy(shown, name, length);
  shown[length] = 0;
  if (length == 0) CopyText(shown, sizeof shown, "\"\"");
  // The error text has room for 255 bytes with its terminator; a longer
  // message is cut to fit.
  char* errorText = HeldText(requestBlock_, RequestField::ErrorText);
  FormatText(errorText, kErrorTextRoom, format, shown, boundName);
}

int TraceContext::ReportUnsupportedDbms(const char* name, size_t nameRoom) {
  FailRequest(kUnsupportedDbmsString, name, nameRoom);
  // The trace shows the same text, on a line of its own in one write.
  char report[kClockLineRoom + 2 + kErrorTextRoom];
  char* text = report + kClockLineRoom;
  CopyText(text, sizeof report - kClockLineRoom, "\r\n");
  AppendText(text, sizeof report - kClockLineRoom, HeldText(requestBlock_, RequestField::ErrorText));
  if (settings_.clock == 0 || writer_ == nullptr) {
    Write(text);
    return 0;
  }
  // The report is the connection's first output: its clock line goes
  // before it, in the same write. The text is built before the file's lock
  // is taken, so that nothing is read from the host under it.
  size_t textLength = strlen(text);
  writer_->BeginOutput(kClockLineRoom + textLength);
  size_t clockLength = writer_->ClockLine(report, kClockLineRoom, true);
  memmove(report + clockLength, text, textLength);
  writer_->WritePiece(report, clockLength + textLength);
  writer_->EndOutput();
  return 0;
}
