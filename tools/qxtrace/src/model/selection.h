// Which requests a report covers: --connection, --command and --min-ms.
#pragma once

#include <cstdint>
#include <vector>

#include "format/titles.h"

namespace qxtrace {

struct Selection {
  std::vector<std::uint64_t> addresses;  // empty: every connection
  std::vector<TitleId> titles;           // empty: every title
  bool hasMinimum = false;
  std::uint64_t minimumMicros = 0;

  // Returns true when a request of this connection and title is covered
  // (the duration is judged apart, by HoldsDuration).
  bool Covers(std::uint64_t address, TitleId title) const {
    return (addresses.empty() || Contains(addresses, address)) &&
           (titles.empty() || Contains(titles, title));
  }
  // Returns true when a request of this duration is covered; an untimed
  // one is not when a minimum is set.
  bool HoldsDuration(bool timed, std::uint64_t micros) const {
    return !hasMinimum || (timed && micros >= minimumMicros);
  }
  // Returns true when nothing is filtered.
  bool Everything() const { return addresses.empty() && titles.empty() && !hasMinimum; }

 private:
  template <typename T>
  static bool Contains(const std::vector<T>& values, T value) {
    for (const T& item : values) {
      if (item == value) return true;
    }
    return false;
  }
};

}  // namespace qxtrace
