/*
 * Makes the column lists of the follow screen and the statement members of its JSON lines, mostly
 * by picking from the report's own lists by heading or key. Each list is a static built on the
 * first call and handed out by reference afterwards, so callers may keep the reference while the
 * program runs. The order within a list is the order in which the screen shows its columns.
 */
#include "report/follow_columns.h"

#include <cstdlib>
#include <cstring>

namespace qxtrace {

namespace {

using View = ReportView;

// Returns the report's column of `heading`, shown under `shownAs` (null:
// its own heading). The lists are fixed: a heading not among them is a
// mistake of this file, found by the first run of any follow.
template <typename Row>
Column<Row, View> Report(const std::vector<Column<Row, View>>& columns, const char* heading,
                         const char* shownAs = nullptr) {
  for (const Column<Row, View>& column : columns) {
    if (std::strcmp(column.heading, heading) != 0) continue;
    Column<Row, View> shown = column;
    // Only the copy is renamed; the report's column keeps its heading. The pointer is stored, not
    // the text, so it must outlive the static lists, as a string literal does.
    if (shownAs != nullptr) shown.heading = shownAs;
    return shown;
  }
  std::abort();
}

}  // namespace

const std::vector<Column<StatementView, View>>& FollowStatementColumns() {
  // The statement stands last because CutToColumns cuts a line at its right end: a narrow window
  // then loses text before figures.
  static const std::vector<Column<StatementView, View>> columns = {
      Report(StatementColumns(), "Response time", "Total"),
      Report(StatementColumns(), "%"),
      Report(StatementColumns(), "Runs"),
      Report(StatementColumns(), "p95"),
      {"Statement", false, kInText, "fingerprint", 0,
       [](const View&, const StatementView& s, std::size_t) { return Cell::Text(s.fingerprint); }},
  };
  return columns;
}

const std::vector<Column<CommandView, View>>& FollowCommandColumns() {
  static const std::vector<Column<CommandView, View>> columns = {
      Report(CommandColumns(), "Title"),
      Report(CommandColumns(), "Calls"),
      Report(CommandColumns(), "Response time", "Total"),
      Report(CommandColumns(), "%"),
      Report(CommandColumns(), "Max"),
  };
  return columns;
}

const std::vector<Column<ErrorView, View>>& FollowErrorColumns() {
  static const std::vector<Column<ErrorView, View>> columns = {
      {"Line", true, kInText, nullptr, 0,
       [](const View&, const ErrorView& e, std::size_t) {
         // The place of the latest error of the group, by whose line NewestErrors sorts, not that
         // of the first.
         return Cell::Place(e.lastFileName, e.lastLine);
       }},
      Report(ErrorColumns(), "Count"),
      Report(ErrorColumns(), "Code"),
      Report(ErrorColumns(), "DBMS code"),
      // Cut as the window needs, but an empty text stays empty.
      {"Text", false, kInText, nullptr, 0,
       [](const View&, const ErrorView& e, std::size_t) { return Cell::ShortText(e.text); }},
  };
  return columns;
}

const std::vector<Column<FindingView, View>>& FollowFindingColumns() {
  static const std::vector<Column<FindingView, View>> columns = {
      Report(FindingColumns(), "Kind"),       Report(FindingColumns(), "Count"),
      Report(FindingColumns(), "Time"),       Report(FindingColumns(), "Line"),
      Report(FindingColumns(), "Connection"), Report(FindingColumns(), "Statement"),
  };
  return columns;
}

const std::vector<const Column<StatementView, View>*>& FollowStatementMembers() {
  static const std::vector<const Column<StatementView, View>*> members = [] {
    std::vector<const Column<StatementView, View>*> chosen;
    // The outer loop runs over the report's members, so they keep the report's order whatever the
    // order of the keys below. A key that no member has adds nothing.
    for (const Column<StatementView, View>* column : JsonMembers(StatementColumns())) {
      for (const char* key : {"count", "total_ms", "p95_ms"}) {
        if (std::strcmp(column->jsonKey, key) == 0) chosen.push_back(column);
      }
    }
    return chosen;
  }();
  return members;
}

}  // namespace qxtrace
