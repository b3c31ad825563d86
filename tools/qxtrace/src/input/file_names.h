// File names as the program holds them: UTF-8 on every system, as the
// reports write them. Windows names files in UTF-16, and its ANSI calls
// take only the names its code page can spell ("???.trace"), so there a
// name goes through the wide calls; elsewhere the bytes are the name.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace qxtrace {

// Opens file `path` with the flags of `open`. Returns its descriptor, or
// -1 with errno set.
int OpenNamedFile(const char* path, int flags);
// Opens file `path` as fopen does with `mode`. Returns null with errno set.
std::FILE* OpenNamedStream(const std::string& path, const char* mode);
// Removes file `path`. Returns 0, or -1 with errno set.
int RemoveNamedFile(const std::string& path);
// Returns `path` as the standard library's file system calls take it.
std::filesystem::path SystemPath(const std::string& path);
// Returns a path of the standard library as a UTF-8 name.
std::string NameOf(const std::filesystem::path& path);

#ifdef _WIN32
// Returns UTF-8 `text` in UTF-16, and back.
std::wstring WideOf(const std::string& text);
std::string Utf8Of(const wchar_t* text);
#endif

}  // namespace qxtrace
