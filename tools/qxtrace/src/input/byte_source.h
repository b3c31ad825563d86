// Where the bytes of one input come from: a plain file, a .gz file or
// standard input. The reader above it knows nothing of which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qxtrace {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Returns the number of bytes read into `into` (at most `room`), 0 at the
  // end of the input, or -1 after a read error (described by Error()).
  virtual long Read(char* into, std::size_t room) = 0;
  // Returns the text of the last read error.
  virtual std::string Error() const = 0;
  // Returns true and the number of bytes the source gives when that was
  // known when it opened: a regular file, read no further than the size it
  // had then, so that one that grows while it is read gives the same
  // report however it is read.
  virtual bool FixedSize(std::uint64_t& size) const {
    (void)size;
    return false;
  }
};

// Returns the complaint about a file that ended after `offset` bytes,
// before the size it had when it was opened: it was truncated while it was
// read (a log rotation by copy and truncate).
std::string TruncatedWhileRead(std::uint64_t offset);

// Opens the input named `path`: "-" is standard input (read through zlib,
// which passes plain bytes through unchanged, so `zcat`-free piping works);
// a name ending in ".gz" is read through zlib; anything else as a plain file.
// Returns null and fills `error` when the input cannot be opened or is a
// folder.
std::unique_ptr<ByteSource> OpenByteSource(const std::string& path, std::string& error);

}  // namespace qxtrace
