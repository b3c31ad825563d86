// Counts the line ends (LF) of bytes, sixteen or more at a time: what the
// threads that read a file in pieces need to number their lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qxtrace {

std::uint64_t CountLineEnds(const char* bytes, std::size_t size);

}  // namespace qxtrace
