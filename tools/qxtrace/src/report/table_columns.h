// The columns of a report's table, named once for every report that shows
// them: the text report's and the page's tables take their headings,
// alignment and cells from the same list, and the JSON report its members.
// A cell is a value; each report writes it its own way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/figures.h"

namespace qxtrace {

struct Cell {
  enum Kind : std::uint8_t {
    kCount,         // `number`: "12345", on the page "12 345"
    kMillis,        // `number` microseconds as milliseconds: "12.345"
    kShare,         // `number` of `whole` in percent, "25.0%", on the page with a bar
    kBar,           // `number` of `whole` (the largest) as up to 40 marks
    kPlace,         // line `number` of file `text`: "12", "b.trace:12"; in the JSON the line
    kName,          // a short text: a title, a DBMS
    kAddress,       // a connection's address, code on the page
    kText,          // a statement's or an error's text, whole; folds on the page
    kShortText,     // such a text, its start only in the text report
    kChange,        // a count's change, `Change()`: "+3", "-2", "0"
    kChangeMillis,  // a duration's change in microseconds: "+1.250"
    kChangeShare,   // the change `Change()` of `whole` in percent: "+24.9%"
  };
  Kind kind = kCount;
  bool present = true;    // false: "-", and null in the JSON
  bool isSigned = false;  // a count: `number` holds a signed value
  bool negative = false;  // a change: `number` is its size, and this its sign
  bool judged = false;    // a change that is better or worse: the page colours it
  std::uint64_t number = 0;
  std::uint64_t whole = 0;
  std::string_view text;  // of the row, which outlives the cell

  std::int64_t Signed() const { return static_cast<std::int64_t>(number); }
  Difference Change() const {
    Difference change;
    change.negative = negative;
    change.size = number;
    return change;
  }

  static Cell Count(std::uint64_t value) { return Of(kCount, value); }
  static Cell SignedCount(std::int64_t value) {
    Cell cell = Of(kCount, static_cast<std::uint64_t>(value));
    cell.isSigned = true;
    return cell;
  }
  static Cell Millis(std::uint64_t micros) { return Of(kMillis, micros); }
  static Cell Share(std::uint64_t part, std::uint64_t whole) { return Of(kShare, part, whole); }
  static Cell Bar(std::uint64_t count, std::uint64_t largest) { return Of(kBar, count, largest); }
  static Cell Place(std::string_view file, std::uint64_t line) { return Of(kPlace, line, 0, file); }
  static Cell Name(std::string_view text) { return Of(kName, 0, 0, text); }
  static Cell Address(std::string_view text) { return Of(kAddress, 0, 0, text); }
  static Cell Text(std::string_view text) { return Of(kText, 0, 0, text); }
  static Cell ShortText(std::string_view text) { return Of(kShortText, 0, 0, text); }
  static Cell Change(const Difference& change, bool millis, bool judged) {
    Cell cell = Of(millis ? kChangeMillis : kChange, change.size);
    cell.negative = change.negative;
    cell.judged = judged;
    return cell;
  }
  static Cell ChangeShare(std::uint64_t before, const Difference& change) {
    Cell cell = Of(kChangeShare, change.size, before);
    cell.negative = change.negative;
    return cell;
  }
  static Cell None() {
    Cell cell;
    cell.present = false;
    return cell;
  }

 private:
  static Cell Of(Kind kind, std::uint64_t number, std::uint64_t whole = 0,
                 std::string_view text = {}) {
    Cell cell;
    cell.kind = kind;
    cell.number = number;
    cell.whole = whole;
    cell.text = text;
    return cell;
  }
};

// The tables a column stands in.
enum Shown : std::uint8_t {
  kInJsonOnly = 0,
  kInText = 1,
  kInPage = 2,
  kInTables = kInText | kInPage
};

// A column of a table of `Row`s, in a report of `View`.
template <typename Row, typename View>
struct Column {
  const char* heading;
  bool right;           // aligned right: a figure, which the page sorts as one
  std::uint8_t shown;   // Shown
  const char* jsonKey;  // its member in the JSON report, or null
  // Its place among the JSON's members, which keep the order they came in:
  // a new member goes last.
  int jsonPlace;
  Cell (*cell)(const View& view, const Row& row, std::size_t rank);  // rank from 1
};

// Returns the columns that are members of the JSON report, in their order.
template <typename Row, typename View>
std::vector<const Column<Row, View>*> JsonMembers(const std::vector<Column<Row, View>>& columns) {
  std::vector<const Column<Row, View>*> members;
  for (const Column<Row, View>& column : columns) {
    if (column.jsonKey != nullptr) members.push_back(&column);
  }
  std::stable_sort(members.begin(), members.end(),
                   [](const Column<Row, View>* a, const Column<Row, View>* b) {
                     return a->jsonPlace < b->jsonPlace;
                   });
  return members;
}

// Returns the cell as the text report writes it, as one line (made safe by
// the table): the page's tiles write their figures so too.
std::string PlainText(const Cell& cell);

}  // namespace qxtrace
