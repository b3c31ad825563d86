/*
 * Keeps control and direction-changing characters from reaching a reader as they are.
 * AppendSafeText replaces them in plain text, while EscapeUnsafeInJson keeps their value as an
 * escape; both decode with ReadUtf8 and share IsUnsafeCodePoint.
 */
#include "report/safe_text.h"

#include <fmt/format.h>

#include "input/code_page.h"
#include "input/utf8.h"

namespace qxtrace {

bool IsUnsafeCodePoint(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// With kKeep, "a\r\nb" becomes "a\nb", while a CR with no LF after it is replaced. With kReplace
// both characters of the CR LF are replaced.
void AppendSafeText(std::string_view text, std::string& out, LineBreaks breaks) {
  const bool keep = breaks == LineBreaks::kKeep;
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Character c = ReadUtf8(text, at);
    if (keep && (c.codePoint == '\t' || c.codePoint == '\n')) {
      out += static_cast<char>(c.codePoint);
    } else if (keep && c.codePoint == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      // The LF that follows ends the line.
    } else if (!c.valid || IsUnsafeCodePoint(c.codePoint)) {
      AppendCodePoint(kReplacementCharacter, out);
    } else {
      out.append(text, at, c.length);
    }
    at += c.length;
  }
}

std::string SafeText(std::string_view text, LineBreaks breaks) {
  std::string out;
  AppendSafeText(text, out, breaks);
  return out;
}

std::string EscapeUnsafeInJson(std::string json) {
  // DEL is ASCII but a control character all the same, and the serialiser
  // writes it as it is.
  if (!HasHighByte(json) && json.find('\x7F') == std::string::npos) return json;
  std::string escaped;
  std::size_t copied = 0;  // the bytes of `json` that are in `escaped`
  bool changed = false;
  for (std::size_t at = 0; at < json.size();) {
    // Steps over ASCII bytewise; line breaks between JSON members pass untouched.
    if (static_cast<unsigned char>(json[at]) < 0x7F) {
      ++at;
      continue;
    }
    const Utf8Character c = ReadUtf8(json, at);
    if (c.valid && IsUnsafeCodePoint(c.codePoint)) {
      escaped.append(json, copied, at - copied);
      escaped += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(c.codePoint));
      copied = at + c.length;
      changed = true;
    }
    at += c.length;
  }
  if (!changed) return json;
  // Adds what follows the last escape.
  escaped.append(json, copied, std::string::npos);
  return escaped;
}

}  // namespace qxtrace
