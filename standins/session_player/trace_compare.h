#pragma once
// Byte-for-byte comparison of a trace file with the expected bytes.

#include <string>

// Returns true when the two files hold the same bytes. Otherwise `report`
// tells the first offset where they differ and shows both sides around it,
// with CR, LF, TAB and other control bytes made visible.
bool SameTraceBytes(const std::string& expectedPath, const std::string& actualPath,
                    std::string* report);
