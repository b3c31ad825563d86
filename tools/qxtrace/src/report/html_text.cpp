/*
 * Text passes through SafeText first and is then escaped in one pass, so an ampersand written for
 * one character is never escaped again; output is appended, and what the buffer already holds
 * stays untouched.
 */
#include "report/html_text.h"

#include "report/safe_text.h"

namespace qxtrace {

void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : SafeText(text, LineBreaks::kKeep)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

}  // namespace qxtrace
