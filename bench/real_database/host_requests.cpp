/*
 * Lays out the records behind a request block once, then changes only what differs between
 * requests. The constructor stores the connection texts and links the bind list; SetStatement and
 * SetTextAndNumberBinds put their arguments in the block, and Send writes the command, calls the
 * entry and reads the answer from that same block. Arguments must therefore be set before the Send
 * that needs them.
 */
#include "host_requests.h"

#include <string.h>

#include "host_layout.h"
#include "host_values.h"

HostRequests::HostRequests(const std::string& dbmsName, const std::string& connectString)
    : block_(kRequestBlockSize, 0), textValue_(kHostValueRoom, 0) {
  unsigned char* block = block_.data();
  PutInt(block, BlockField::HostHeap, 0x5EED0001);
  memcpy(block + BlockField::DbmsName, dbmsName.c_str(), dbmsName.size() + 1);
  PutPointer(block, BlockField::UserId, Keep("bench"));
  PutPointer(block, BlockField::Database, Keep("ORDERS"));
  PutPointer(block, BlockField::DbParm, Keep(connectString));

  // The bind list: header, two nodes, two descriptors with their values.
  bindList_ = Record(HostList::HeaderSize);
  unsigned char* nodes[2] = {Record(HostList::NodeSize), Record(HostList::NodeSize)};
  textBind_ = Record(BindField::Identifier + 8);
  numberBind_ = Record(BindField::Identifier + 8);
  PutPointer(textBind_, BindField::Value, textValue_.data());
  PutInt(textBind_, BindField::Type, HostType::VChar);
  memcpy(textBind_ + BindField::Identifier, "P1", 3);
  // The descriptor points at the member itself, so a later assignment to numberValue_ is enough to
  // change the bound value.
  PutPointer(numberBind_, BindField::Value, &numberValue_);
  PutInt(numberBind_, BindField::Type, HostType::Long);
  PutInt(numberBind_, BindField::Length, 4);
  memcpy(numberBind_ + BindField::Identifier, "P2", 3);
  PutPointer(nodes[0], HostList::NodeElement, textBind_);
  PutPointer(nodes[0], HostList::NodeNext, nodes[1]);
  PutPointer(nodes[1], HostList::NodeElement, numberBind_);
  PutPointer(bindList_, HostList::First, nodes[0]);
  PutPointer(bindList_, HostList::Last, nodes[1]);
  PutInt(bindList_, HostList::Count, 2);
}

// Adding to the end of a deque leaves its other elements in place, so pointers returned earlier
// stay valid.
const char* HostRequests::Keep(const std::string& text) {
  texts_.push_back(text);
  return texts_.back().c_str();
}

unsigned char* HostRequests::Record(size_t size) {
  records_.emplace_back(size + 16, 0);
  return records_.back().data();
}

// The text is not copied through Keep, so the caller must keep it alive while requests use it.
void HostRequests::SetStatement(const char* text) {
  PutPointer(block_.data(), BlockField::FirstArgument, text);
}

// Text too long for the buffer is cut to leave room for the final zero; "PACKED" gives length 6
// with the zero at index 6.
void HostRequests::SetTextAndNumberBinds(const std::string& text, int32_t number) {
  size_t length = text.size() < textValue_.size() - 1 ? text.size() : textValue_.size() - 1;
  memcpy(textValue_.data(), text.data(), length);
  textValue_[length] = 0;
  PutInt(textBind_, BindField::Length, static_cast<int32_t>(length));
  numberValue_ = number;
  PutPointer(block_.data(), BlockField::SecondArgument, bindList_);
}

int32_t HostRequests::Send(RequestEntry entry, int32_t command) {
  PutInt(block_.data(), BlockField::Command, command);
  entry(block_.data());
  return GetInt(block_.data(), BlockField::ReturnCode);
}
