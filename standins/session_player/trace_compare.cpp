/*
 * Reads both files whole and compares them through DifferenceReport, whose empty result means
 * equal; a file that cannot be read counts as a difference.
 */
#include "trace_compare.h"

#include "byte_text.h"

bool SameTraceBytes(const std::string& expectedPath, const std::string& actualPath,
                    std::string* report) {
  std::string expected, actual;
  if (!ReadWholeFile(expectedPath, &expected)) {
    *report = "cannot read " + expectedPath;
    return false;
  }
  if (!ReadWholeFile(actualPath, &actual)) {
    *report = "cannot read " + actualPath;
    return false;
  }
  *report = DifferenceReport(expected, actual);
  return report->empty();
}
