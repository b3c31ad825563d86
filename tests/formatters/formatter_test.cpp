#include "formatter_test.h"

#include <string.h>

void FormatterTest::SetUp() {
  TraceTest::SetUp();
  Connect(request);
  Mark();
}

void FormatterTest::TearDown() {
  Shutdown(request);
  TraceTest::TearDown();
}

void FormatterTest::Reconnect() {
  Shutdown(request);
  Connect(request);
  Mark();
}

void FormatterTest::SendAsBuilt(int32_t command, int32_t returnCode) {
  DriverAnswer answer = {};
  answer.command = command;
  answer.returnCode = returnCode;
  answer.skipDataSet = 1;
  SampleDriverQueueAnswer(&answer);
  Send(request, command);
}

std::string FormatterTest::Line(const std::string& content) const {
  return "\r\n" + request.Prefix() + content;
}

std::string FormatterTest::ErrorLines(int32_t returnCode) const {
  return Line("") + "\r\n Error " + std::to_string(returnCode) + " ";
}

unsigned char* FormatterTest::Column(const char* name, int32_t hostType, int32_t length) {
  unsigned char* column = request.Record(host::kColumnDescriptorSize);
  if (name != nullptr) PutPointer(column, 0x00, request.Keep(name));
  PutInt(column, 0x10, length);
  PutInt(column, 0x18, hostType);
  return column;
}

void FormatterTest::SetValue(unsigned char* column, const void* value, const int32_t* indicator) {
  PutPointer(column, 0x68, value);
  PutPointer(column, 0x6C, indicator);
}

unsigned char* FormatterTest::BindParameter(int32_t typeCode, int32_t length,
                                            const std::string& identifier, const void* value,
                                            int32_t indicator) {
  unsigned char* parameter = request.Record(host::kBindParameterSize + identifier.size() + 1);
  PutPointer(parameter, 0x00, value);
  PutInt(parameter, 0x04, indicator);
  PutInt(parameter, 0x08, length);
  PutInt(parameter, 0x10, typeCode);
  memcpy(parameter + 0x18, identifier.c_str(), identifier.size() + 1);
  return parameter;
}

unsigned char* FormatterTest::SelectBuffer(int count) {
  unsigned char* entries = request.Record(host::kSelectEntrySize * (count > 0 ? count : 1));
  request.Int(host::kSelectCount, count).Pointer(host::kSelectBuffer, entries);
  return entries;
}

void HostSnapshot::Take(const void* record, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(record);
  records_.emplace_back(bytes, std::vector<unsigned char>(bytes, bytes + size));
}

void HostSnapshot::TakeList(const void* list) {
  const unsigned char* header = static_cast<const unsigned char*>(list);
  Take(header, host::kListCursor);
  Take(header + host::kListCursor + 4, 0x20 - host::kListCursor - 4);
  for (const unsigned char* node = static_cast<const unsigned char*>(GetPointer(header, 0x00));
       node != nullptr; node = static_cast<const unsigned char*>(GetPointer(node, 0x04))) {
    Take(node, 0x10);
  }
}

::testing::AssertionResult HostSnapshot::Unchanged() const {
  for (size_t i = 0; i < records_.size(); ++i) {
    const auto& record = records_[i];
    for (size_t at = 0; at < record.second.size(); ++at) {
      if (record.first[at] != record.second[at]) {
        return ::testing::AssertionFailure()
               << "record " << i << " changed at byte " << at << ": was "
               << int(record.second[at]) << ", is " << int(record.first[at]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

void* ListNode(const void* list, int index) {
  void* node = GetPointer(static_cast<const unsigned char*>(list), 0x00);
  for (int i = 0; i < index && node != nullptr; ++i) {
    node = GetPointer(static_cast<const unsigned char*>(node), 0x04);
  }
  return node;
}

void* ListCursor(const void* list) {
  return GetPointer(static_cast<const unsigned char*>(list), host::kListCursor);
}
