#include "core/trace_context.h"

#include "output/trace_writer.h"

namespace {

// A buffer larger than this would take too much of a 32-bit process and
// buys nothing more: at 64 KiB the writes are already few.
enum : uint32_t { kLargestBufferKiB = 16384 };

// BUFFER as the module uses it: 0 or less is none, and more than the
// largest is the largest. The system reads a number of 2^31 or more as a
// negative one, and one of 2^32 or more wrapped: where the text is a
// number, its digits are read here, however many; otherwise (the key is
// not in WIN.INI as text) what the system read stands.
uint32_t BufferKiB() {
  int read = static_cast<int>(GetProfileIntA("QXTRACE", "BUFFER", 0));
  char text[32];
  text[0] = 0;
  GetProfileStringA("QXTRACE", "BUFFER", "", text, sizeof text);
  const char* at = text;
  while (*at == ' ' || *at == '\t') ++at;
  bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  if (*at >= '0' && *at <= '9') {
    uint32_t value = 0;
    for (; *at >= '0' && *at <= '9' && value <= kLargestBufferKiB; ++at) {
      value = value * 10 + static_cast<uint32_t>(*at - '0');
    }
    if (negative) return 0;
    return value > kLargestBufferKiB ? kLargestBufferKiB : value;
  }
  if (read <= 0) return 0;
  return static_cast<uint32_t>(read) > kLargestBufferKiB ? kLargestBufferKiB
                                                         : static_cast<uint32_t>(read);
}

}  // namespace

TraceSettings ReadTraceSettings() {
  TraceSettings settings;
  settings.level = ReadLevelFlags(GetProfileIntA("QXTRACE", "LEVEL", 3));
  settings.showBindings = GetProfileIntA("QXTRACE", "ShowBindings", 1);
  settings.timing = GetProfileIntA("QXTRACE", "TIMING", 1);
  settings.showDbiNames = GetProfileIntA("QXTRACE", "ShowDBINames", 0);
  settings.bufferKiB = BufferKiB();
  settings.clock = GetProfileIntA("QXTRACE", "CLOCK", 0) != 0 ? 1 : 0;
  return settings;
}

void* TraceContext::operator new(size_t size) noexcept {
  return HostAllocate(static_cast<uint32_t>(size));
}

void TraceContext::operator delete(void* block) noexcept {
  if (block != nullptr) HostFree(block);
}

// Read once per context: a change in WIN.INI reaches the next connection.
TraceContext::TraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock)
    : TraceContext(moduleInstance, requestBlock, ReadTraceSettings()) {}

TraceContext::TraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock,
                           const TraceSettings& settings)
    : settings_(settings),
      counterFrequency_(0),
      driverModule_(nullptr),
      driverDispatcher_(nullptr),
      moduleInstance_(moduleInstance),
      requestBlock_(requestBlock),
      writer_(nullptr),
      firstRequestPending_(false),
      request_(requestBlock),
      heading_(settings_),
      output_(nullptr, &heading_, requestBlock) {
  boundDbmsName_[0] = 0;
  output_.UseClock(settings_.clock != 0);
  if (settings_.timing != 0) {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency)) counterFrequency_ = frequency.QuadPart;
  }
}

TraceContext::~TraceContext() {
  if (requestBlock_ != nullptr) WritePointer(requestBlock_, RequestField::ContextSlot, nullptr);
  if (writer_ != nullptr) delete writer_;
  UseWriter(nullptr);
}

void TraceContext::UseWriter(TraceWriter* writer) {
  writer_ = writer;
  output_.SetWriter(writer);
}

int TraceContext::Write(const char* text) {
  if (writer_ != nullptr) writer_->Write(text);
  return 0;
}

void CreateTraceContext(HINSTANCE moduleInstance, RequestBlock* requestBlock, void* contextSlot) {
  TraceContext* context = new TraceContext(moduleInstance, requestBlock);
  WritePointer(contextSlot, 0, context);
  if (context != nullptr && context->Initialise() == 0) {
    delete context;
    WritePointer(contextSlot, 0, nullptr);
  }
}
