#pragma once
// What a formatter sees of one request: the request block, read-only, and
// the host's records that its fields point to. Every read goes through the
// packed-field readers at the offsets of host/request_block.h and
// host/host_records.h; the host lists it leads to are walked with
// HostListWalk, which moves only their cursors. A view is as cheap as the
// block's address and is made once per connection.

#include <stdint.h>

#include "host/request_block.h"

class RequestView {
 public:
  explicit RequestView(const RequestBlock* block) : block_(block) {}

  // The request block, whose address every line about the request shows.
  const RequestBlock* Block() const { return block_; }

  // The DBI command code.
  int32_t Command() const { return ReadInt32(block_, RequestField::CommandCode); }
  // The return code the driver left; 0 is success.
  int32_t ReturnCode() const { return ReadInt32(block_, RequestField::ReturnCode); }

  // The signed 32-bit field at `field`.
  int32_t Int32(unsigned field) const { return ReadInt32(block_, field); }
  // The text that the pointer at `field` points to, or a null pointer.
  const char* Text(unsigned field) const { return ReadPointer<char>(block_, field); }
  // The text held inside the block at `field`.
  const char* HeldText(unsigned field) const { return ::HeldText(block_, field); }
  // The record (or host list) that the pointer at `field` points to, or a
  // null pointer.
  const void* Record(unsigned field) const { return ReadPointer<void>(block_, field); }

 private:
  const RequestBlock* block_;
};
