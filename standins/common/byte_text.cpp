/*
 * Loads files and compares byte strings: DifferenceReport finds the first mismatch and passes the
 * bytes around it through VisibleBytes, so that the report stays readable text.
 */
#include "byte_text.h"

#include <stdio.h>

// Bytes are appended, so whatever the string already holds stays in front of them.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == 0) return false;
  char buffer[65536];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, count);
  fclose(file);
  return true;
}

std::string VisibleBytes(const std::string& bytes) {
  std::string out;
  // Taken as unsigned, a byte such as 0xE9 reaches the hex branch as 233 and prints two digits.
  for (unsigned char c : bytes) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\\')
      out += "\\\\";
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

std::string DifferenceReport(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  // When one text is the start of the other, this stops at the shorter size, where substr still
  // gives an empty string.
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // Up to 60 matching bytes lead in: a difference at 100 shows from 40, one at 10 from 0.
  size_t from = at > 60 ? at - 60 : 0;
  char head[200];
  snprintf(head, sizeof head, "first difference at offset %u (expected %u bytes, got %u)\n",
           static_cast<unsigned>(at), static_cast<unsigned>(expected.size()),
           static_cast<unsigned>(actual.size()));
  std::string report = head;
  report += "  expected: ..." + VisibleBytes(expected.substr(from, at - from)) + " >>> " +
            VisibleBytes(expected.substr(at, 80)) + "\n";
  report += "  actual:   ..." + VisibleBytes(actual.substr(from, at - from)) + " >>> " +
            VisibleBytes(actual.substr(at, 80)) + "\n";
  return report;
}
