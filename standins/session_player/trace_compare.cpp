#include "trace_compare.h"

#include <stdio.h>

namespace {

bool ReadBytes(const std::string& path, std::string* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == 0) return false;
  char buffer[65536];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, count);
  fclose(file);
  return true;
}

std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool SameTraceBytes(const std::string& expectedPath, const std::string& actualPath,
                    std::string* report) {
  std::string expected, actual;
  if (!ReadBytes(expectedPath, &expected)) {
    *report = "cannot read " + expectedPath;
    return false;
  }
  if (!ReadBytes(actualPath, &actual)) {
    *report = "cannot read " + actualPath;
    return false;
  }
  if (expected == actual) return true;
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  size_t from = at > 60 ? at - 60 : 0;
  char head[200];
  snprintf(head, sizeof head, "first difference at offset %u (expected %u bytes, got %u)\n",
           static_cast<unsigned>(at), static_cast<unsigned>(expected.size()),
           static_cast<unsigned>(actual.size()));
  *report = head;
  *report += "  expected: ..." + Visible(expected.substr(from, at - from)) + " >>> " +
             Visible(expected.substr(at, 80)) + "\n";
  *report += "  actual:   ..." + Visible(actual.substr(from, at - from)) + " >>> " +
             Visible(actual.substr(at, 80)) + "\n";
  return false;
}
