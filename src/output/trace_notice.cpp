#include <string.h>

#include "output/trace_file_writer.h"
#include "resources/resource_ids.h"
#include "text/format_text.h"

void TraceFileWriter::ShowTraceNotice() {
  const char* name = nameInUse_ != nullptr ? nameInUse_ : "";
  char firstText[100];
  char secondText[100];
  firstText[0] = 0;
  secondText[0] = 0;
  LoadStringA(moduleInstance, kNoticeEnabledString, firstText, sizeof firstText);
  LoadStringA(moduleInstance, kNoticeFileString, secondText, sizeof secondText);

  size_t size = strlen(firstText) + strlen(secondText) + strlen("\n") + strlen(name) + 1;
  char* message = static_cast<char*>(HostHeapAllocate(hostHeap, static_cast<uint32_t>(size)));
  // Without a block from the host heap the notice is made in a local buffer:
  // the user is told all the same. The name takes at most 259 bytes.
  char localMessage[kTraceFileNameRoom + 2 * 100];
  char* text = message != nullptr ? message : localMessage;
  size_t room = message != nullptr ? size : sizeof localMessage;
  FormatText(text, room, "%s%s%s%s", firstText, "\n", secondText, name);

  LoadStringA(moduleInstance, kNoticeCaptionString, firstText, sizeof firstText);
  MessageBoxA(nullptr, text, firstText, MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
  if (message != nullptr) HostHeapFree(hostHeap, message);
}
