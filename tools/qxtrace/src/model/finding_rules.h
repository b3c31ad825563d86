// The thresholds of the findings: how many of a pattern make it one worth
// fixing, each kind's in its Rule (model/finding_kinds.h). The defaults say
// what an ordinary session does not reach; the command line may set others
// (--findings-...).
#pragma once

#include <tuple>

#include "model/finding_kinds.h"

namespace qxtrace {

struct FindingRules {
  FindingKinds::Rules rules;

  template <typename Kind>
  typename Kind::Rule& Of() {
    return std::get<typename Kind::Rule>(rules);
  }
  template <typename Kind>
  const typename Kind::Rule& Of() const {
    return std::get<typename Kind::Rule>(rules);
  }
};

}  // namespace qxtrace
