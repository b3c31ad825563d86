// A file the run writes besides its standard output (the page of --html).
#pragma once

#include <string>

namespace qxtrace {

// Writes `bytes` to the file `path`, replacing it; "-" is standard output,
// which the bytes are appended to `out` for. Returns false and fills
// `error` when the file cannot be written.
bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& out,
                     std::string& error);

// Checks, before any reading, that the file `path` can be written, leaving
// it as it was ("-" can). Returns false and fills `error` when it cannot
// (its folder does not exist, it is a folder, it may not be written).
bool CheckOutputFile(const std::string& path, std::string& error);

}  // namespace qxtrace
