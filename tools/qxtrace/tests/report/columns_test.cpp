// The column tables the reports iterate: a JSON member named twice, or two
// members in one place, would make one overwrite the other or their order
// depend on the sort; a column no report shows is a figure lost.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "report/diff_columns.h"
#include "report/report_columns.h"

namespace qxtrace {
namespace {

template <typename Row, typename View>
void ExpectSound(const std::vector<Column<Row, View>>& columns, const char* table) {
  std::set<std::string> keys;
  std::set<int> places;
  for (const Column<Row, View>& column : columns) {
    EXPECT_TRUE(column.shown != kInJsonOnly || column.jsonKey != nullptr)
        << table << ": " << column.heading;
    if (column.jsonKey == nullptr) continue;
    EXPECT_TRUE(keys.insert(column.jsonKey).second) << table << ": " << column.jsonKey << " twice";
    EXPECT_TRUE(places.insert(column.jsonPlace).second)
        << table << ": " << column.jsonKey << " shares its place";
  }
}

TEST(ColumnTables, NameEachJsonMemberOnceInAPlaceOfItsOwnAndShowEveryColumn) {
  ExpectSound(StatementColumns(), "statements");
  ExpectSound(CommandColumns(), "commands");
  ExpectSound(ErrorColumns(), "errors");
  ExpectSound(ConnectionColumns(), "connections");
  ExpectSound(SlowestColumns(), "slowest");
  ExpectSound(HistogramColumns(), "histogram");
  ExpectSound(DiffSummaryColumns(), "diff summary");
  ExpectSound(ChangeColumns(), "diff changes");
  ExpectSound(OnlyColumns(), "diff one input only");

  // A statement's object begins with its texts, which no column names.
  for (const auto& column : StatementColumns()) {
    if (column.jsonKey != nullptr) {
      EXPECT_NE(std::string(column.jsonKey), "fingerprint");
      EXPECT_NE(std::string(column.jsonKey), "example");
    }
  }

  std::set<std::string> keys;
  std::set<int> tiles;
  for (const SummaryFigure& figure : SummaryFigures()) {
    EXPECT_TRUE(keys.insert(figure.key).second) << figure.key;
    EXPECT_TRUE(tiles.insert(figure.tilePlace).second) << figure.key;
  }
  keys.clear();
  for (const DiffFigure& figure : DiffFigures())
    EXPECT_TRUE(keys.insert(figure.key).second) << figure.key;
  EXPECT_EQ(keys.count("input"), 0u);  // each side's object names its input first
}

}  // namespace
}  // namespace qxtrace
