#pragma once
// Builds what the host hands the driver for one request: the request
// block's fields and the records they point to (texts, bind and procedure
// parameter lists, the dialog-connect record, the catalogue and blob
// records), all packed at the host's offsets. The records live as long as
// the arena that holds them.

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <vector>

#include "host_values.h"
#include "session_file.h"

class RecordArena {
 public:
  // A zeroed record of `size` bytes.
  unsigned char* Record(size_t size);
  // A NUL-terminated copy of `text`.
  char* Text(const std::string& text);

 private:
  std::deque<std::vector<unsigned char>> records_;
};

// Clears the fields of the previous request (arguments, return codes, error
// text and result slot) and fills in `request`. The DBMS name, the host heap
// handle, the driver lookup value, the context slot and the lists the driver
// published stay as they are.
void BuildRequest(unsigned char* block, const SessionRequest& request, RecordArena& arena,
                  MakeDecimalFunction makeDecimal);
