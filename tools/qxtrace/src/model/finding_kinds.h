// The kinds of finding, one line each, in the order of the README's table,
// which breaks ties between findings. A kind is one file (model/finding_kind.h
// says what it holds); the options, the enum, the help and the README's
// table (a test checks it) come from this list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "model/finding_commit_per_change.h"
#include "model/finding_connection_churn.h"
#include "model/finding_literal_sql.h"
#include "model/finding_n_plus_one.h"
#include "model/finding_repeated_error.h"
#include "model/finding_row_by_row.h"

namespace qxtrace {

template <typename... Kinds>
struct KindList;

// clang-format off
using FindingKinds = KindList<
    NPlusOne,
    LiteralSql,
    RowByRow,
    CommitPerChange,
    ConnectionChurn,
    RepeatedError>;
// clang-format on

// A kind of finding: its place in FindingKinds.
enum class FindingKind : std::uint8_t {};

template <typename Kind>
struct KindTag {
  using Type = Kind;
};

template <typename... Kinds>
struct KindList {
  static constexpr std::size_t kCount = sizeof...(Kinds);
  using Rules = std::tuple<typename Kinds::Rule...>;
  using Evidence = std::tuple<typename Kinds::Evidence...>;

  // Calls f(KindTag<Kind>()) for each kind, in the list's order.
  template <typename F>
  static void ForEach(F&& f) {
    (f(KindTag<Kinds>()), ...);
  }
  template <typename Kind>
  static constexpr FindingKind KindOf() {
    constexpr bool found[] = {std::is_same_v<Kind, Kinds>...};
    std::size_t at = 0;
    while (!found[at]) ++at;
    return static_cast<FindingKind>(at);
  }
  static constexpr const char* kNames[] = {Kinds::kName...};
};

// Returns the kind's name in the reports: "n_plus_one", "literal_sql", ...
inline const char* FindingKindName(FindingKind kind) {
  const std::size_t at = static_cast<std::size_t>(kind);
  return at < FindingKinds::kCount ? FindingKinds::kNames[at] : "";
}

}  // namespace qxtrace
