// The prefix every line of a connection opens with, "(3012ab40): ": the
// address of its request block in hexadecimal digits, as the module writes
// it, and as a report and the command line give it back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxtrace {

// Splits "(hex): body" into the address and the body. Returns false for a
// line without the prefix.
bool SplitPrefix(std::string_view line, std::uint64_t& address, std::string_view& body);

// Returns true when `line` is only the start of a prefix ("(", "(be",
// "(be01640)", "(be01640):"): what a writer that stopped in the middle of
// a prefix leaves at the end of its file.
bool IsCutPrefix(std::string_view line);

// Parses an address as a user gives it: "3012ab40", "0x3012AB40". Returns
// false for anything else, more than 16 digits among it.
bool ParseAddress(std::string_view text, std::uint64_t& address);

// Returns the address as the prefix writes it: "3012ab40".
std::string AddressText(std::uint64_t address);

}  // namespace qxtrace
