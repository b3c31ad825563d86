/*
 * Writes one Cell as plain text: an absent value gives "-", and otherwise the cell's kind picks
 * the formatter and the members it reads.
 */
#include "report/table_columns.h"

#include <fmt/format.h>

#include "report/figures.h"
#include "report/report_view.h"
#include "report/safe_text.h"

namespace qxtrace {

std::string PlainText(const Cell& cell) {
  if (!cell.present) return "-";
  switch (cell.kind) {
    case Cell::kCount:
      return cell.isSigned ? fmt::format("{}", cell.Signed()) : fmt::format("{}", cell.number);
    case Cell::kMillis:
      return FormatMillis(cell.number);
    case Cell::kShare:
      return ShareOf(cell.number, cell.whole);
    // Rounds up, so a small count still shows: 1 of 200 gives 239 / 200 = 1 mark, 200 of 200 gives
    // 40. The test for 0 also avoids dividing by a whole of 0.
    case Cell::kBar: {
      // 1 to 40 marks for a count that is not 0.
      const std::uint64_t marks =
          cell.number == 0 ? 0 : (cell.number * 40 + cell.whole - 1) / cell.whole;
      return std::string(static_cast<std::size_t>(marks), '#');
    }
    case Cell::kPlace:
      return FileLine(SafeText(cell.text), cell.number);
    case Cell::kName:
    case Cell::kAddress:
      return std::string(cell.text);
    case Cell::kText:
      return cell.text.empty() ? std::string("(empty text)") : std::string(cell.text);
    case Cell::kShortText:
      return ShortenedText(std::string(cell.text), 60, "...");
    case Cell::kChange:
      return FormatChange(cell.Change());
    case Cell::kChangeMillis:
      return FormatChangeMillis(cell.Change());
    case Cell::kChangeShare:
      return ChangeShare(cell.whole, cell.Change());
  }
  // Reached only by a kind without a case above.
  return std::string();
}

}  // namespace qxtrace
