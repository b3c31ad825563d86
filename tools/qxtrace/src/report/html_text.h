// Trace texts in an HTML page. The trace is outside input: whatever a
// statement holds ("</script>", "<img onerror=...>", quotes, control
// characters, a right-to-left override, broken UTF-8) must stay text on
// the page, and in its place.
#pragma once

#include <string>
#include <string_view>

namespace qxtrace {

// Appends `text` to `out` escaped for HTML element content and for quoted
// attribute values: made safe as several lines (safe_text.h: control and
// bidirectional formatting characters other than TAB and LF, and invalid
// UTF-8, become U+FFFD, so no text of the trace reorders the page's), then
// & < > " ' become character references.
void AppendEscaped(std::string& out, std::string_view text);
// Returns `text` escaped as AppendEscaped does.
std::string Escaped(std::string_view text);
// The same for a text of one line (a file's name, a title, an option's
// value): TAB and LF become U+FFFD too, as on a terminal.
void AppendEscapedLine(std::string& out, std::string_view text);
std::string EscapedLine(std::string_view text);

}  // namespace qxtrace
