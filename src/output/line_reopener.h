#pragma once
// What a line builder asks when an output that begins on the current line
// must go on a line of its own, because another connection wrote to the
// file since this connection's last write (or a write was refused): the
// text that the reopened line repeats after its prefix, so that a reader
// still sees which request the output belongs to. Asked while the file's
// write lock is held, so an answer is made from what the connection keeps
// of its own and reads nothing of the host.

#include <stddef.h>

class LineReopener {
 public:
  // Writes the text that follows the prefix on a reopened line into `out`
  // (room `size`, terminator included) and returns its length.
  virtual size_t ReopenedLineText(char* out, size_t size) const = 0;

 protected:
  ~LineReopener() {}
};
