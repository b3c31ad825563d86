// What reading in pieces tells an output that takes the requests one by
// one (the JSON lines): each piece's model has a sink of its own, and the
// handoff between pieces, done by the merged model, completes some of a
// piece's requests and names the statement runs it carried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/model.h"
#include "model/request_sink.h"

namespace qxtrace {

class PieceOutput {
 public:
  virtual ~PieceOutput() = default;
  // The sink for the model of piece `index` (not the first, which is read
  // into the merged model and goes to the merged model's sink).
  virtual RequestSink* SinkFor(std::size_t index) = 0;
  // The handoff of piece `index` begins: what the merged model completes
  // until AfterHandoff belongs to that piece.
  virtual void BeforeHandoff(std::size_t index) = 0;
  // The handoff of piece `index` is done: its requests can be written.
  // `statements` gives, by connection of the piece's model, the statement
  // each carried run turned out to be; `readAgain` says the piece's own
  // parser was not right, and the merged parser read the piece itself.
  // The piece's model numbered its lines from 1: line n is line
  // `linesBefore` + n of the input.
  virtual void AfterHandoff(std::size_t index, const Model& merged,
                            const std::vector<std::uint32_t>& statements, bool readAgain,
                            std::uint64_t linesBefore) = 0;
};

}  // namespace qxtrace
