/*
 * Turns a cell of the report into one of the page by its kind, with figures formatted for reading
 * in the content and, for shares, places and changes, a plain number in `value`, so that a column
 * can be sorted by the number and not by its wording.
 */
#include "report/html_columns.h"

#include <fmt/format.h>
#include <string>

#include "report/figures.h"
#include "report/html_charts.h"
#include "report/html_text.h"

namespace qxtrace {

HtmlCell HtmlCellOf(const Cell& cell) {
  // A missing figure gets a dash, so that it cannot be taken for a measured zero.
  if (!cell.present) return HtmlContentCell("-");
  switch (cell.kind) {
    case Cell::kCount:
      return CountCell(cell.Signed());
    case Cell::kMillis:
      return MillisCell(cell.number);
    case Cell::kShare: {
      // The bar first: the number under the column's heading, at its right.
      HtmlCell share =
          HtmlContentCell(ShareBar(cell.number, cell.whole) + ShareOf(cell.number, cell.whole));
      share.numeric = true;
      share.value = fmt::format("{}", cell.number);
      return share;
    }
    case Cell::kPlace: {
      HtmlCell place = HtmlContentCell(EscapedLine(FileLine(cell.text, cell.number)));
      // Places sort by line number alone, whichever file they are in.
      place.value = fmt::format("{}", cell.number);
      return place;
    }
    case Cell::kName:
      return TextCell(std::string(cell.text));
    case Cell::kAddress:
      return HtmlContentCell("<code>" + Escaped(cell.text) + "</code>");
    case Cell::kText:
    case Cell::kShortText:
      return HtmlContentCell(FoldedCode(std::string(cell.text)), "text");
    case Cell::kChange:
    case Cell::kChangeMillis: {
      // A time or a count of errors that grew is red, one that shrank green.
      const int sign = cell.Change().Sign();
      // Only a judged cell gets a verdict, and no change at all is neither worse nor better.
      const char* verdict = !cell.judged ? "" : sign > 0 ? "worse" : sign < 0 ? "better" : "";
      HtmlCell shown = HtmlContentCell(GroupedDigits(PlainText(cell)), verdict);
      shown.numeric = true;
      shown.value = ChangeNumber(cell.Change());
      return shown;
    }
    case Cell::kChangeShare: {
      HtmlCell share = HtmlContentCell(PlainText(cell));
      share.numeric = true;
      Difference tenths;
      // Where ChangeTenths() has no result, `value` stays as it was and only the text is shown.
      if (ChangeTenths(cell.whole, cell.Change(), tenths)) share.value = ChangeNumber(tenths);
      return share;
    }
    case Cell::kBar:
      break;  // the text report's alone
  }
  return HtmlContentCell("");
}

}  // namespace qxtrace
