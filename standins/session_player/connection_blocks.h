#pragma once
// The request blocks of a session, one per connection, made on the
// connection's first request and kept until the player ends. With a fixed
// address the first block stands there and each further one 0x400 bytes
// after the one before, so the line prefixes of a trace never change.

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

class ConnectionBlocks {
 public:
  // Blocks anywhere in memory.
  ConnectionBlocks() = default;
  ConnectionBlocks(const ConnectionBlocks&) = delete;
  ConnectionBlocks& operator=(const ConnectionBlocks&) = delete;

  // Places the blocks from `address` on, for at most `count` connections.
  // Returns false when that memory cannot be had.
  bool PlaceAt(uintptr_t address, int count);

  // Returns the block of connection `name`, made zeroed on first use, or 0
  // when no room is left at the fixed address.
  unsigned char* BlockOf(const std::string& name);

 private:
  std::map<std::string, unsigned char*> blocks_;
  unsigned char* fixedFirst_ = 0;
  int fixedRoom_ = 0;
  std::vector<std::vector<unsigned char>> heapBlocks_;
};
