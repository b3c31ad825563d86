// The report's way out: standard output, whose every write is checked; and
// the messages' way, standard error. Both are UTF-8; on Windows, a console
// takes them as text (it would read bytes in its own code page).
#pragma once

#include <string>

namespace qxtrace {

// Writes `bytes` to standard output and flushes it. Returns false when
// they could not all be written, with the complaint in `complaint`: none
// for a pipe whose reader has gone (it stopped reading on purpose, as with
// `qxtrace trace | head`).
bool WriteStandardOutput(const std::string& bytes, std::string& complaint);

// Writes `bytes` (messages) to standard error.
void WriteStandardError(const std::string& bytes);

}  // namespace qxtrace
