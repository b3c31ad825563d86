#include "core/trace_context.h"

#include "output/line_builder.h"
#include "output/trace_file_writer.h"

void* TraceContext::operator new(size_t size) noexcept {
  return HostAllocate(static_cast<uint32_t>(size));
}

void TraceContext::operator delete(void* block) noexcept {
  if (block != 0) HostFree(block);
}

TraceContext::TraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock)
    : level(0),
      showBindings(0),
      timing(0),
      showDbiNames(0),
      driverModule(0),
      driverDispatcher(0),
      moduleInstance(moduleInstance),
      requestBlock(requestBlock),
      writer(0),
      counterFrequency(0),
      requestCommand_(0),
      afterCall_(0),
      output_(this) {
  connectHeading_[0] = 0;
  openLine_[0] = '\r';
  openLine_[1] = '\n';
  openLineLength_ = 2 + FormatLinePrefix(openLine_ + 2, requestBlock);
  // Read once per context: a change in WIN.INI reaches the next connection.
  level = GetProfileIntA("QXTRACE", "LEVEL", 3);
  showBindings = GetProfileIntA("QXTRACE", "ShowBindings", 1);
  timing = GetProfileIntA("QXTRACE", "TIMING", 1);
  showDbiNames = GetProfileIntA("QXTRACE", "ShowDBINames", 0);
  if (timing != 0) {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency)) counterFrequency = frequency.QuadPart;
  }
}

TraceContext::~TraceContext() {
  if (requestBlock != 0) WritePointer(requestBlock, RequestField::ContextSlot, 0);
  if (writer != 0) delete writer;
  writer = 0;
}

int TraceContext::Write(const char* text) {
  if (writer != 0) writer->Write(text);
  return 0;
}

void CreateTraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock, void* contextSlot) {
  TraceContext* context = new TraceContext(moduleInstance, requestBlock);
  WritePointer(contextSlot, 0, context);
  if (context != 0 && context->Initialise() == 0) {
    delete context;
    WritePointer(contextSlot, 0, 0);
  }
}
