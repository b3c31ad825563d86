#pragma once
// Request blocks and host lists laid out the way the host lays them out:
// packed, at the offsets of host_layout.h. Every text and record a builder
// makes lives as long as the builder.

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "host_layout.h"

class RequestBuilder {
 public:
  enum { kSize = kRequestBlockSize };
  // A zeroed block with the given host heap handle.
  explicit RequestBuilder(uint32_t hostHeap = 0x5EED0001);
  RequestBuilder(const RequestBuilder&) = delete;
  RequestBuilder& operator=(const RequestBuilder&) = delete;

  unsigned char* Block() { return block_; }
  // The line prefix of this block: "(%x): ".
  std::string Prefix() const;

  RequestBuilder& Command(int32_t code) { return Int(BlockField::Command, code); }
  RequestBuilder& Int(unsigned offset, int32_t value);
  RequestBuilder& Pointer(unsigned offset, const void* pointer);
  // A text held in the block itself (error text, DBMS name).
  RequestBuilder& HeldText(unsigned offset, const std::string& text);
  // A text the block points to at `offset`.
  RequestBuilder& TextPointer(unsigned offset, const std::string& text);

  int32_t ReadInt(unsigned offset) const;
  void* ReadPointer(unsigned offset) const;
  std::string ReadHeldText(unsigned offset) const;

  // Keeps a copy of `text` alive and returns it (NUL-terminated).
  char* Keep(const std::string& text);
  // Keeps a zeroed record of `size` bytes alive and returns it.
  unsigned char* Record(size_t size);

  // A host list of the elements, in order, with `count` as its element count
  // (the number of elements when -1). Its cursor starts at 0.
  unsigned char* HostList(const std::vector<void*>& elements, int32_t count = -1);

 private:
  unsigned char* block_;
  std::deque<std::vector<unsigned char>> kept_;
};
