// A trace file that a host is still writing, as a byte source: read to its
// end, then as it grows. While there is nothing new it waits, calling its
// idle hook, which says when to stop. When the file is truncated (shorter
// than what was read) or replaced (its name now names another file, as a
// log rotation leaves it), the reading ends there and Changed() says so;
// Reopen() then starts again at the start of the file the name names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "input/byte_source.h"

namespace qxtrace {

class FollowedFile : public ByteSource {
 public:
  enum class Change { kNone, kTruncated, kReplaced };
  // Why Open or Reopen failed.
  enum class Failure {
    kNone,
    kMissing,   // the name names nothing (yet)
    kNotAFile,  // it names a pipe, a socket or a device, whose bytes never stay to be read again
    kOther,
  };
  // Called between reads (`waiting` false) and, while there is nothing new,
  // to wait a little (`waiting` true: for at most a tenth of a second).
  // Returns false to stop following: the reading then ends.
  using Idle = std::function<bool(bool waiting)>;

  FollowedFile() = default;
  ~FollowedFile() override;
  FollowedFile(const FollowedFile&) = delete;
  FollowedFile& operator=(const FollowedFile&) = delete;

  // Opens the file named `path`. Returns false and fills `error` when it
  // cannot; Failed() says why.
  bool Open(const std::string& path, std::string& error);
  Failure Failed() const { return failure_; }
  void SetIdle(Idle idle) { idle_ = std::move(idle); }

  long Read(char* into, std::size_t room) override;
  std::string Error() const override { return error_; }

  // Why the reading ended, when the file changed under it.
  Change Changed() const { return change_; }
  // Opens the file the name names now, from its start. Returns false and
  // fills `error` when it cannot.
  bool Reopen(std::string& error);
  // Returns the bytes read of the file open now.
  std::uint64_t Position() const { return position_; }

 private:
  // The identity of a file: its device and index, whatever its name.
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const Identity& other) const {
      return device == other.device && index == other.index;
    }
  };

  bool OpenFile(std::string& error);
  void CloseFile();
  // Returns the size of the open file, false when it cannot be taken.
  bool CurrentSize(std::uint64_t& size);
  // Returns true when the name names a file, and another than the one open.
  bool NameNamesAnotherFile() const;
  long ReadSome(char* into, std::size_t room);

  std::string path_;
  Idle idle_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int descriptor_ = -1;
#endif
  Identity identity_;
  std::uint64_t position_ = 0;
  Change change_ = Change::kNone;
  Failure failure_ = Failure::kNone;
  std::string error_;
};

}  // namespace qxtrace
