// What the parser tells the model: one request, complete, and an error
// line. Records of the events, read by the model and what it passes them
// on to (model/request_sink.h).
#pragma once

#include <cstdint>

#include "format/titles.h"
#include "model/kept_text.h"

namespace qxtrace {

constexpr std::uint32_t kNoConnection = 0xFFFFFFFF;
constexpr std::uint32_t kNoStatement = 0xFFFFFFFF;
// In the model of a piece of an input: the statement run that was open on
// the connection when the piece began, which only the pieces before know.
constexpr std::uint32_t kCarriedStatement = 0xFFFFFFFE;

// Adds `delta` to a line number; 0 stands for none and stays. A piece's
// lines are numbered from its start until its handoff.
inline void ShiftLine(std::uint64_t& line, std::uint64_t delta) {
  if (line != 0) line += delta;
}

struct ErrorFacts {
  std::int64_t code = 0;
  bool hasDbmsCode = false;
  std::int64_t dbmsCode = 0;
  const KeptText* text = nullptr;  // its blanks collapsed (parse/collapsed_text.h); never null
  std::uint32_t file = 0;          // where its line stands
  std::uint64_t line = 0;
};

// One request, complete: its timing, its error and its counts are known.
struct RequestFacts {
  std::uint32_t connection = kNoConnection;
  TitleId title = kNoTitle;
  std::uint32_t file = 0;
  std::uint64_t line = 0;
  std::uint64_t offset = 0;   // of its title line, in bytes from the input's start
  std::uint32_t ordinal = 0;  // among the requests opened on that line, from 0
  bool timed = false;
  std::uint64_t micros = 0;
  bool inStatement = false;  // acts on its connection's open statement
  std::uint32_t rows = 0;
  std::int64_t affected = 0;
  const ErrorFacts* error = nullptr;  // its error line; return code 100 is none
  // Where the trace completed it, for an order of requests that is the same
  // however the input is read: the line being read, and step 0 for what the
  // line before left to finish, 1 for the line's own work.
  std::uint64_t closedLine = 0;
  std::uint8_t closedStep = 0;
  std::uint64_t closedOrder = 0;  // among the requests its parser completed
};

}  // namespace qxtrace
