/*
 * Turns text from a trace into HTML in two passes: SafeText first replaces what must not be shown,
 * then a loop swaps five characters for references.
 */
#include "report/html_text.h"

#include "report/safe_text.h"

namespace qxtrace {

namespace {

// Each character is read once, so the ampersand of a reference just written is not escaped again.
// Bytes of longer UTF-8 sequences match no case and pass unchanged.
void AppendEscapedSafe(std::string& out, std::string_view text, LineBreaks breaks) {
  for (const char c : SafeText(text, breaks)) {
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

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  AppendEscapedSafe(out, text, LineBreaks::kKeep);
}

void AppendEscapedLine(std::string& out, std::string_view text) {
  AppendEscapedSafe(out, text, LineBreaks::kReplace);
}

std::string EscapedLine(std::string_view text) {
  std::string out;
  AppendEscapedLine(out, text);
  return out;
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

}  // namespace qxtrace
