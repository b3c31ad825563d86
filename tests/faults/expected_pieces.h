#pragma once
// The pieces of trace that a request must leave, read from the host's memory
// after the request: every host text that the trace shows whole, with the
// words around it, for the settings of the connection.

#include <stdint.h>

#include <string>
#include <vector>

// The four settings of a connection.
struct Settings {
  uint32_t level = 3, showBindings = 1, timing = 1, showDbiNames = 0;
  // Makes them the WIN.INI values the next connection reads.
  void Apply() const;
};

// A piece of the trace that a request must leave. A text held in a record
// (rather than ending where readable memory ends) is anchored: one of
// `followers` must come right after it, "" standing for the end of the
// request's output, so that a read past its room shows.
struct ExpectedPiece {
  std::string text;
  std::vector<std::string> followers;  // empty: anything may follow
};

// Whether the request's output `trace` holds the piece.
bool InTrace(const std::string& trace, const ExpectedPiece& piece);

// The pieces that the request in `block` must leave on a connection with
// `settings`, once the driver has answered it.
std::vector<ExpectedPiece> ExpectedPieces(const unsigned char* block, const Settings& settings);
