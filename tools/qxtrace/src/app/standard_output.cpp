#include "app/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "input/file_names.h"
#endif

namespace qxtrace {

namespace {

#ifdef _WIN32
// Writes UTF-8 `bytes` to `stream` as text when it is a console. Returns
// false when it is not one, or the console took less.
bool WriteToConsole(std::FILE* stream, const std::string& bytes, bool& console) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  console = handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
  if (!console) return false;
  std::fflush(stream);
  const std::wstring text = WideOf(bytes);
  // In pieces the console takes at once, never between the halves of a pair.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = text.size() - at < kPiece ? text.size() - at : kPiece;
    if (at + length < text.size() && IS_HIGH_SURROGATE(text[at + length - 1])) --length;
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data() + at, static_cast<DWORD>(length), &written, nullptr) ||
        written == 0)
      return false;
    at += written;
  }
  return true;
}
#endif

}  // namespace

void WriteStandardError(const std::string& bytes) {
#ifdef _WIN32
  bool console = false;
  if (WriteToConsole(stderr, bytes, console) || console) return;
#endif
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

bool WriteStandardOutput(const std::string& bytes, std::string& complaint) {
#ifdef _WIN32
  bool console = false;
  if (WriteToConsole(stdout, bytes, console)) return true;
  if (console) {
    complaint = "qxtrace: standard output: the console took not all of the report\n";
    return false;
  }
#endif
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  const bool flushed = std::fflush(stdout) == 0;
  if (written && flushed && !std::ferror(stdout)) return true;
  const int failure = errno;
#ifdef _WIN32
  // The C library there names a pipe whose reader has gone EINVAL; the
  // system's own code says what it is.
  const bool closedPipe = failure == EPIPE || _doserrno == ERROR_NO_DATA ||
                          _doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_PIPE_NOT_CONNECTED;
#else
  const bool closedPipe = failure == EPIPE;
#endif
  if (closedPipe) {
    complaint.clear();
  } else {
    complaint =
        "qxtrace: standard output: " +
        std::string(failure != 0 ? std::strerror(failure) : "the report could not be written") +
        "\n";
  }
  return false;
}

}  // namespace qxtrace
