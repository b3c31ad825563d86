// A file the run writes besides its standard output (the page of --html).
#pragma once

#include <string>

namespace qxtrace {

// Writes `bytes` to the file `path`, replacing it; "-" is standard output,
// which the bytes are appended to `out` for. Returns false and fills
// `error` when the file cannot be written.
bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& out, std::string& error);

}  // namespace qxtrace
