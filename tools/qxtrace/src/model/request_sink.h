// Where the requests of a model go one by one, as they complete: the JSON
// lines export. The model calls it for every selected request.
#pragma once

#include <cstdint>

#include "model/model.h"

namespace qxtrace {

class RequestSink {
 public:
  virtual ~RequestSink() = default;
  // A selected request of `model` is complete. `statement` is the statement
  // it acted on: kNoStatement for none, kCarriedStatement for the run that
  // was open on its connection when the model's piece began.
  virtual void OnRequest(const Model& model, const RequestFacts& request,
                         std::uint32_t statement) = 0;
};

}  // namespace qxtrace
