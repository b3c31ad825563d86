/*
 * Lays out rows of cells as aligned columns of text. Columns come first: each row is cut or filled
 * to the number of headings present when it is added, and its cells are cleaned then. Render
 * measures everything before it writes, so headings and rows share one set of widths.
 */
#include "report/text_table.h"

#include "report/safe_text.h"

namespace qxtrace {

std::size_t DisplayWidth(const std::string& text) {
  std::size_t width = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx continue a character: "é" (C3 A9) counts 1, not 2.
    if ((c & 0xC0) != 0x80) ++width;
  }
  return width;
}

void TextTable::AddColumn(std::string heading, Align align) {
  headings_.push_back(std::move(heading));
  aligns_.push_back(align);
}

void TextTable::AddRow(std::vector<std::string> cells) {
  cells.resize(headings_.size());
  for (std::string& cell : cells) cell = SafeText(cell);
  rows_.push_back(std::move(cells));
}

void TextTable::Render(std::string& out, int indent) const {
  std::vector<std::size_t> widths(headings_.size());
  for (std::size_t i = 0; i < headings_.size(); ++i) widths[i] = DisplayWidth(headings_[i]);
  for (const auto& row : rows_) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (DisplayWidth(row[i]) > widths[i]) widths[i] = DisplayWidth(row[i]);
    }
  }
  const auto renderLine = [&](const std::vector<std::string>& cells) {
    std::string line(static_cast<std::size_t>(indent), ' ');
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line += "  ";
      // Unsigned, yet it can't wrap: widths[i] is the maximum over these same cells.
      const std::size_t pad = widths[i] - DisplayWidth(cells[i]);
      if (aligns_[i] == kRight) line.append(pad, ' ');
      line += cells[i];
      if (aligns_[i] == kLeft) line.append(pad, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  };
  renderLine(headings_);
  for (const auto& row : rows_) renderLine(row);
}

}  // namespace qxtrace
