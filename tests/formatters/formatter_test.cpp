/*
 * Gives the formatter tests an open connection and the means to lay out a request by hand. A test
 * builds columns, bind parameters or a select buffer in records taken from `request`, hangs them
 * on its block and calls SendAsBuilt, which queues the driver's answer before sending. It then
 * compares the trace written since the last mark with text put together by Line and ErrorLines.
 * HostSnapshot copies records beforehand and compares them afterwards, so the records must stay
 * alive until Unchanged is called.
 */
#include "formatter_test.h"

#include <string.h>

void FormatterTest::SetUp() {
  TraceTest::SetUp();
  Connect(request);
  // Marked last, so that the lines of the connect are not part of what a test compares.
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
  // The answer has to be queued before the request goes out, since the driver takes it during the
  // call.
  SampleDriverQueueAnswer(&answer);
  Send(request, command);
}

std::string FormatterTest::Line(const std::string& content) const {
  return "\r\n" + request.Prefix() + content;
}

std::string FormatterTest::ErrorLines(int32_t returnCode) const {
  // For 12 this is an empty prefixed line, then "\r\n Error 12 " without a prefix and with a blank
  // at the end.
  return Line("") + "\r\n Error " + std::to_string(returnCode) + " ";
}

unsigned char* FormatterTest::Column(const char* name, int32_t hostType, int32_t length) {
  unsigned char* column = request.Record(ColumnField::Size);
  if (name != nullptr) PutPointer(column, ColumnField::Name, request.Keep(name));
  PutInt(column, ColumnField::Length, length);
  PutInt(column, ColumnField::HostType, hostType);
  return column;
}

void FormatterTest::SetValue(unsigned char* column, const void* value, const int32_t* indicator) {
  PutPointer(column, ColumnField::Value, value);
  PutPointer(column, ColumnField::Indicator, indicator);
}

unsigned char* FormatterTest::BindParameter(int32_t typeCode, int32_t length,
                                            const std::string& identifier, const void* value,
                                            int32_t indicator) {
  // The identifier is stored inside the record, not pointed to, so the size depends on it: "P1"
  // needs 3 bytes after the offset, one of them for the closing NUL.
  unsigned char* parameter = request.Record(BindField::Identifier + identifier.size() + 1);
  PutPointer(parameter, BindField::Value, value);
  PutInt(parameter, BindField::Indicator, indicator);
  PutInt(parameter, BindField::Length, length);
  PutInt(parameter, BindField::Type, typeCode);
  memcpy(parameter + BindField::Identifier, identifier.c_str(), identifier.size() + 1);
  return parameter;
}

unsigned char* FormatterTest::SelectBuffer(int count) {
  unsigned char* entries = request.Record(SelectEntryField::Size * (count > 0 ? count : 1));
  request.Int(BlockField::SelectCount, count).Pointer(BlockField::SelectBuffer, entries);
  return entries;
}

void HostSnapshot::Take(const void* record, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(record);
  records_.emplace_back(bytes, std::vector<unsigned char>(bytes, bytes + size));
}

void HostSnapshot::TakeList(const void* list) {
  const unsigned char* header = static_cast<const unsigned char*>(list);
  Take(header, HostList::Cursor);
  // Skips the 4 bytes of the cursor, which a walk is allowed to move.
  Take(header + HostList::Cursor + 4, HostList::HeaderSize - HostList::Cursor - 4);
  for (const unsigned char* node = GetPointer<unsigned char>(header, HostList::First);
       node != nullptr; node = GetPointer<unsigned char>(node, HostList::NodeNext)) {
    Take(node, HostList::NodeSize);
  }
}

::testing::AssertionResult HostSnapshot::Unchanged() const {
  for (size_t i = 0; i < records_.size(); ++i) {
    const auto& record = records_[i];
    for (size_t at = 0; at < record.second.size(); ++at) {
      if (record.first[at] != record.second[at]) {
        return ::testing::AssertionFailure()
               << "record " << i << " changed at byte " << at << ": was " << int(record.second[at])
               << ", is " << int(record.first[at]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

void* ListNode(const void* list, int index) {
  void* node = GetPointer(list, HostList::First);
  // An index past the end gives null, not a read beyond the last node.
  for (int i = 0; i < index && node != nullptr; ++i) node = GetPointer(node, HostList::NodeNext);
  return node;
}

void* ListCursor(const void* list) { return GetPointer(list, HostList::Cursor); }
