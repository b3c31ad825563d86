// Text from outside (a trace's contents, file names, values of the command
// line) on its way to a reader: a terminal runs control characters and
// escape sequences (C0 and C1, U+009B being a whole CSI), and bidirectional
// formatting characters (U+202E, U+2066, ...) reorder the text around them,
// on a terminal and on a page alike. Every report and every message passes
// such text through SafeText; the JSON reports keep it, escaped.
#pragma once

#include <string>
#include <string_view>

namespace qxtrace {

// Returns true for a code point that must not reach a reader as it is:
// the control characters (U+0000..U+001F, U+007F..U+009F), the
// bidirectional formatting characters (U+061C, U+200E, U+200F,
// U+202A..U+202E, U+2066..U+2069) and the line and paragraph separators
// (U+2028, U+2029).
bool IsUnsafeCodePoint(char32_t codePoint);

enum class LineBreaks {
  kReplace,  // one line: TAB and LF are replaced too
  kKeep,     // several lines: TAB and LF stay, the CR of a CR LF goes
};

// Appends `text` to `out` as valid UTF-8 in which each unsafe code point
// and each ill-formed UTF-8 subsequence is U+FFFD.
void AppendSafeText(std::string_view text, std::string& out,
                    LineBreaks breaks = LineBreaks::kReplace);
// Returns `text` as AppendSafeText makes it.
std::string SafeText(std::string_view text, LineBreaks breaks = LineBreaks::kReplace);

// Returns a serialised JSON value with its unsafe code points from U+007F
// up (which stand only inside strings) as \u escapes: the same value, in a
// file that is safe to show. The serialiser escapes those below U+0020.
std::string EscapeUnsafeInJson(std::string json);

}  // namespace qxtrace
