/*
 * Opens and removes files by UTF-8 names, and converts such names. On Windows each open or remove
 * first widens the name to UTF-16, since the narrow calls would read it in a code page; elsewhere
 * the bytes pass unchanged.
 */
#include "input/file_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qxtrace {

#ifdef _WIN32

std::wstring WideOf(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  // The size is explicit, so no terminator is counted: bytes C3 A9 give 1. A failure gives 0,
  // hence an empty string.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], length);
  return wide;
}

std::string Utf8Of(const wchar_t* text) {
  // A lone surrogate, which a name may hold, becomes U+FFFD.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // With -1 the count includes the terminating null: "ab" gives 3, cut to 2 below; 0 is a failure.
  if (length <= 1) return std::string();
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], length, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(length - 1));
  return bytes;
}

int OpenNamedFile(const char* path, int flags) {
  return _wopen(WideOf(path).c_str(), flags, _S_IREAD | _S_IWRITE);
}

std::FILE* OpenNamedStream(const std::string& path, const char* mode) {
  return _wfopen(WideOf(path).c_str(), WideOf(mode).c_str());
}

int RemoveNamedFile(const std::string& path) { return _wremove(WideOf(path).c_str()); }

#else

// The mode counts only when `flags` creates the file, and the umask narrows it.
int OpenNamedFile(const char* path, int flags) { return open(path, flags, 0644); }

std::FILE* OpenNamedStream(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

int RemoveNamedFile(const std::string& path) { return std::remove(path.c_str()); }

#endif

std::filesystem::path SystemPath(const std::string& path) { return std::filesystem::u8path(path); }

std::string NameOf(const std::filesystem::path& path) { return path.u8string(); }

}  // namespace qxtrace
