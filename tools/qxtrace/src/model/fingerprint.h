// The fingerprint of a statement text: what stays when the values are taken
// out, so that statements that differ only in their literals group
// together. Comments go, runs of white space become one blank, quoted
// strings and numbers become "?", and a list of "?" inside IN ( ... ) becomes
// one; everything else stays as written, case included.
#pragma once

#include <string>
#include <string_view>

namespace qxtrace {

// Writes the fingerprint of `text` into `out` (replacing its content).
// Works on the raw bytes of any of the trace's code pages: bytes of 0x80
// and above count as letters, and no trail byte of a double-byte character
// is a quote, a digit, a blank or a comment mark.
void Fingerprint(std::string_view text, std::string& out);

}  // namespace qxtrace
