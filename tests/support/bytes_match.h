#pragma once
// Exact comparison of trace bytes, CR LF included. A failure shows where the
// bytes first differ, with both sides around that place escaped.

#include <gtest/gtest.h>

#include <string>

::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual);

// The text with CR, LF, TAB and other control or high bytes made visible.
std::string Escaped(const std::string& bytes);
