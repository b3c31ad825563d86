// The statements table as CSV, for a spreadsheet: one record a statement,
// the columns of the report's statements table and then its two texts,
// after a header record of their headings.
#pragma once

#include <string>
#include <string_view>

#include "report/report_view.h"

namespace qxtrace {

// Returns the CSV of the view's statements, in their order: fields
// separated by commas, records ending in CR LF, a field quoted when it
// holds a quote (doubled), a comma, a CR or an LF. Figures are plain: a
// count as its digits, milliseconds with three decimals ("12.345"), a
// share in percent with one ("25.0"), nothing for a figure that is not
// there. Texts stay as decoded (a spreadsheet is no terminal), in valid
// UTF-8 with a NUL as U+FFFD: cells of C strings end at a NUL.
std::string RenderCsv(const ReportView& view);

// Appends `text` to `out` as one CSV field.
void AppendCsvField(std::string_view text, std::string& out);

}  // namespace qxtrace
