/*
 * Turns the report of DifferenceReport into a test result: an empty report means equal bytes, any
 * other fails with the escaped text.
 */
#include "support/bytes_match.h"

#include "byte_text.h"

std::string Escaped(const std::string& bytes) { return VisibleBytes(bytes); }

::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
  std::string report = DifferenceReport(expected, actual);
  if (report.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << report << "  whole actual: " << VisibleBytes(actual);
}
