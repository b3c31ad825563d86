/*
 * Lays out request blocks and linked host lists in zeroed memory and reads fields back from a
 * block. The block itself comes from Record, the same store that serves the texts and list nodes,
 * so pointers written into it stay good until the builder is destroyed. The setters return the
 * builder, so that calls can be chained.
 */
#include "support/request_builder.h"

#include <stdio.h>
#include <string.h>

RequestBuilder::RequestBuilder(uint32_t hostHeap) {
  block_ = Record(kSize);
  Int(BlockField::HostHeap, static_cast<int32_t>(hostHeap));
}

std::string RequestBuilder::Prefix() const {
  char text[32];
  snprintf(text, sizeof text, "(%x): ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(block_)));
  return text;
}

RequestBuilder& RequestBuilder::Int(unsigned offset, int32_t value) {
  PutInt(block_, offset, value);
  return *this;
}

RequestBuilder& RequestBuilder::Pointer(unsigned offset, const void* pointer) {
  PutPointer(block_, offset, pointer);
  return *this;
}

// The terminating NUL is copied too, so offset plus the text's size plus one must stay within the
// block.
RequestBuilder& RequestBuilder::HeldText(unsigned offset, const std::string& text) {
  memcpy(block_ + offset, text.c_str(), text.size() + 1);
  return *this;
}

RequestBuilder& RequestBuilder::TextPointer(unsigned offset, const std::string& text) {
  return Pointer(offset, Keep(text));
}

int32_t RequestBuilder::ReadInt(unsigned offset) const { return GetInt(block_, offset); }

void* RequestBuilder::ReadPointer(unsigned offset) const { return GetPointer(block_, offset); }

std::string RequestBuilder::ReadHeldText(unsigned offset) const {
  return reinterpret_cast<const char*>(block_ + offset);
}

char* RequestBuilder::Keep(const std::string& text) {
  kept_.emplace_back(text.begin(), text.end());
  kept_.back().push_back(0);
  return reinterpret_cast<char*>(kept_.back().data());
}

unsigned char* RequestBuilder::Record(size_t size) {
  // Adding at the end of a deque moves none of the vectors already in it, so addresses handed out
  // earlier stay valid. Sixteen zero bytes follow the size asked for.
  kept_.emplace_back(size + 16, 0);
  return kept_.back().data();
}

// For elements a and b, First points to a's node, that node's Next to b's, and Last, rewritten on
// each turn, ends at b's. With no elements First and Last stay null. A count of 0 or more is
// stored as given, even if it disagrees with the nodes.
unsigned char* RequestBuilder::HostList(const std::vector<void*>& elements, int32_t count) {
  unsigned char* header = Record(HostList::HeaderSize);
  unsigned char* previous = nullptr;
  for (void* element : elements) {
    unsigned char* node = Record(HostList::NodeSize);
    PutPointer(node, HostList::NodeElement, element);
    if (previous != nullptr)
      PutPointer(previous, HostList::NodeNext, node);
    else
      PutPointer(header, HostList::First, node);
    PutPointer(header, HostList::Last, node);
    previous = node;
  }
  PutInt(header, HostList::Count, count >= 0 ? count : static_cast<int32_t>(elements.size()));
  return header;
}
