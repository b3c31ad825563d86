#pragma once
// Bytes of trace files, for the programs that check them: reading a whole
// file, showing bytes readably, and telling where two texts first differ.

#include <string>

// Reads the whole file into `bytes`. Returns false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes);

// The bytes with CR, LF, TAB, backslash and other control or high bytes
// made visible (\r, \n, \t, \\, \xNN).
std::string VisibleBytes(const std::string& bytes);

// "" when the two are the same; otherwise the first offset where they
// differ, both sizes, and both sides around that place, made visible.
std::string DifferenceReport(const std::string& expected, const std::string& actual);
