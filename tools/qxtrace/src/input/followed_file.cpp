/*
 * Reads a file that may still be growing, by comparing its current size with position_ and handing
 * out the bytes between. Open and Reopen both go through OpenFile, which has a Windows and a POSIX
 * form and records the identity that NameNamesAnotherFile later compares with. At the end of the
 * open file, Read first looks for a replacement and only then waits through the idle hook. A
 * truncation or replacement sets change_ and ends the reading with 0, until Reopen clears it and
 * starts from offset 0.
 */
#include "input/followed_file.h"

#include <cerrno>
#include <cstring>

#include "input/file_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qxtrace {

namespace {

#ifdef _WIN32
std::string SystemMessage(DWORD code) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // System messages end with a full stop and a line break, which would spoil a longer error line:
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

// Every kind of sharing: the host appends while this reads, and whoever
// rotates the file may rename or delete it meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
#endif

}  // namespace

FollowedFile::~FollowedFile() { CloseFile(); }

bool FollowedFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  return OpenFile(error);
}

bool FollowedFile::Reopen(std::string& error) {
  // path_ and the idle hook stay, so a Reopen that fails because the name is missing for now can
  // be tried again. position_ goes back to 0 because the new handle reads from the start of its
  // file.
  CloseFile();
  change_ = Change::kNone;
  position_ = 0;
  return OpenFile(error);
}

#ifdef _WIN32

bool FollowedFile::OpenFile(std::string& error) {
  // Holds for each early return below that sets nothing more exact.
  failure_ = Failure::kOther;
  HANDLE file = CreateFileW(WideOf(path_).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) failure_ = Failure::kMissing;
    error = SystemMessage(code);
    return false;
  }
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) {
    ::CloseHandle(file);
    failure_ = Failure::kNotAFile;
    error = type == FILE_TYPE_PIPE ? "is a named pipe, not a file" : "is a device, not a file";
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(file, &information)) {
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ::CloseHandle(file);
      error = "is a folder, not a file";
      return false;
    }
    identity_.device = information.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves: high 1 and low 2 make 0x100000002.
    identity_.index = (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  }
  // Stored only once the checks have passed; the refusals above close the local handle themselves
  // and leave handle_ null.
  handle_ = file;
  failure_ = Failure::kNone;
  return true;
}

void FollowedFile::CloseFile() {
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

bool FollowedFile::CurrentSize(std::uint64_t& size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(static_cast<HANDLE>(handle_), &value)) {
    error_ = SystemMessage(GetLastError());
    return false;
  }
  size = static_cast<std::uint64_t>(value.QuadPart);
  return true;
}

bool FollowedFile::NameNamesAnotherFile() const {
  // No access but to its attributes: a file being written opens so.
  HANDLE named = CreateFileW(WideOf(path_).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A name that cannot be opened, as between the rename and the new file of a rotation, counts as
  // no replacement, so the old file is still followed.
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(named, &information) != 0;
  ::CloseHandle(named);
  if (!known || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  Identity identity;
  identity.device = information.dwVolumeSerialNumber;
  identity.index = (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return !(identity == identity_);
}

long FollowedFile::ReadSome(char* into, std::size_t room) {
  DWORD got = 0;
  const DWORD chunk = room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room);
  if (!ReadFile(static_cast<HANDLE>(handle_), into, chunk, &got, nullptr)) {
    error_ = SystemMessage(GetLastError());
    return -1;
  }
  return static_cast<long>(got);
}

#else

bool FollowedFile::OpenFile(std::string& error) {
  failure_ = Failure::kOther;
  // Without waiting: a named pipe opens for reading only once a writer has
  // it open, and is refused below anyway.
  descriptor_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  if (descriptor_ < 0) {
    if (errno == ENOENT) failure_ = Failure::kMissing;
    error = std::strerror(errno);
    return false;
  }
  struct stat status;
  if (fstat(descriptor_, &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      CloseFile();
      error = "is a folder, not a file";
      return false;
    }
    if (!S_ISREG(status.st_mode)) {
      CloseFile();
      failure_ = Failure::kNotAFile;
      error = S_ISFIFO(status.st_mode)   ? "is a named pipe, not a file"
              : S_ISSOCK(status.st_mode) ? "is a socket, not a file"
                                         : "is a device, not a file";
      return false;
    }
    identity_.device = static_cast<std::uint64_t>(status.st_dev);
    identity_.index = static_cast<std::uint64_t>(status.st_ino);
  }
  // Waiting was to be avoided only in the open; from here on the descriptor is known not to be a
  // pipe or a device.
  fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
  failure_ = Failure::kNone;
  return true;
}

void FollowedFile::CloseFile() {
  if (descriptor_ >= 0) close(descriptor_);
  // With -1 here, the destructor may call this again after a refused open without closing the
  // number twice.
  descriptor_ = -1;
}

bool FollowedFile::CurrentSize(std::uint64_t& size) {
  struct stat status;
  if (fstat(descriptor_, &status) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool FollowedFile::NameNamesAnotherFile() const {
  struct stat status;
  if (stat(path_.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
  Identity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.index = static_cast<std::uint64_t>(status.st_ino);
  return !(identity == identity_);
}

long FollowedFile::ReadSome(char* into, std::size_t room) {
  // At most 1 GiB a call, so that the result fits a 32-bit long.
  const std::size_t chunk = room > (1u << 30) ? (1u << 30) : room;
  for (;;) {
    const ssize_t got = read(descriptor_, into, chunk);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    error_ = std::strerror(errno);
    return -1;
  }
}

#endif

long FollowedFile::Read(char* into, std::size_t room) {
  for (;;) {
    // Asked on each round, also while bytes keep coming, so that a fast-growing file cannot hold
    // off a stop.
    if (idle_ && !idle_(false)) return 0;
    std::uint64_t size = 0;
    if (!CurrentSize(size)) return -1;
    // With 500 bytes read and a size of 200 now, the place to read on from is gone.
    if (size < position_) {
      change_ = Change::kTruncated;
      return 0;
    }
    if (size > position_) {
      const std::uint64_t left = size - position_;
      // Asks for no more than the size just taken: at position 500 of 650 with room for 4096, that
      // is 150 bytes.
      const long got = ReadSome(into, left < room ? static_cast<std::size_t>(left) : room);
      if (got < 0) return -1;
      position_ += static_cast<std::uint64_t>(got);
      // Nothing where the size said there was more: written over meanwhile.
      if (got > 0) return got;
    }
    // At the end of the file open: read on from the file the name names,
    // once this one has given all it holds.
    if (NameNamesAnotherFile()) {
      change_ = Change::kReplaced;
      return 0;
    }
    // Without a hook the end of the file ends the reading at once. With one, true means that it
    // has waited, and the next round takes the size afresh; false ends the reading with change_
    // still kNone.
    if (!idle_ || !idle_(true)) return 0;
  }
}

}  // namespace qxtrace
