// The report's way out: standard output, whose every write is checked.
#pragma once

#include <string>

namespace qxtrace {

// Writes `bytes` to standard output and flushes it. Returns false when
// they could not all be written, with the complaint in `complaint`: none
// for a pipe whose reader has gone (it stopped reading on purpose, as with
// `qxtrace trace | head`).
bool WriteStandardOutput(const std::string& bytes, std::string& complaint);

}  // namespace qxtrace
