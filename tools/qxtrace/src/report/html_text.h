// Trace texts in an HTML page. The trace is outside input: whatever a
// statement holds ("</script>", "<img onerror=...>", quotes, control
// characters, broken UTF-8) must stay text on the page.
#pragma once

#include <string>
#include <string_view>

namespace qxtrace {

// Appends `text` to `out` escaped for HTML element content and for quoted
// attribute values: & < > " ' become character references, control
// characters other than TAB and LF (and CR of CR LF) and invalid UTF-8
// become U+FFFD.
void AppendEscaped(std::string& out, std::string_view text);
// Returns `text` escaped as AppendEscaped does.
std::string Escaped(std::string_view text);

}  // namespace qxtrace
