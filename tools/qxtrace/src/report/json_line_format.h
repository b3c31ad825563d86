// One request as a JSON line (the schema is in the README), and the key of
// its place in the order the trace completes requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/code_page.h"
#include "model/model.h"

namespace qxtrace {

struct LineKey {
  std::uint64_t line = 0;
  std::uint8_t step = 0;
  std::uint64_t order = 0;
  bool operator<(const LineKey& other) const {
    if (line != other.line) return line < other.line;
    if (step != other.step) return step < other.step;
    return order < other.order;
  }
};

// Returns the key of a complete request.
inline LineKey KeyOf(const RequestFacts& request) {
  return LineKey{request.closedLine, request.closedStep, request.closedOrder};
}

// A carried run's statement is not known where its requests are written:
// kMark and the connection's id (four bytes) stand in for its members.
constexpr char kMark = '\x01';

class JsonLineFormat {
 public:
  // `files` are the inputs' names as JSON strings.
  JsonLineFormat(const std::vector<std::string>& files, CodePage page)
      : files_(files), decoder_(page) {}
  // Appends the line of `request` of `model`, with its line end. Returns
  // true when it holds a mark for a carried run's statement. With
  // `linePlace`, the request's line number is left out, and its place in
  // `out` stored there: a piece's lines are numbered in the input later.
  bool Append(const Model& model, const RequestFacts& request, std::uint32_t statement,
              std::string& out, std::size_t* linePlace = nullptr);
  // Returns the "fingerprint" and "fingerprint_hash" members of statement
  // `statement` of `model` (null for kNoStatement).
  const std::string& StatementMembers(const Model& model, std::uint32_t statement);

 private:
  const std::vector<std::string>& files_;
  TextDecoder decoder_;
  std::vector<std::string> statements_;  // members by statement id, empty until made
  std::string none_ = "\"fingerprint\":null,\"fingerprint_hash\":null";
};

}  // namespace qxtrace
