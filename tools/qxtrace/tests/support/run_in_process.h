// Runs qxtrace in the test's own process, as the program would run.
#pragma once

#include <string>
#include <vector>

namespace qxtrace {

struct RunResult {
  int code = 0;
  std::string out;
  std::string err;
};

struct ReadingHooks;

// Runs the command line `args` (without the program's name), reading the
// inputs as `hooks` say when given.
RunResult RunInProcess(const std::vector<std::string>& args, const ReadingHooks* hooks = nullptr);

// Returns a path for a temporary file `name` of the running test alone:
// ctest runs the tests side by side.
std::string TestTempPath(const std::string& name);

// Returns the bytes of a file, or an empty text when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes `bytes` to a file.
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Returns "" when the two texts are the same bytes, else where they first
// differ and both sides around that place.
std::string FirstDifference(const std::string& expected, const std::string& actual);

}  // namespace qxtrace
