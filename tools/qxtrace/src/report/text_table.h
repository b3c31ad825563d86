// Columns of text for a terminal: each column as wide as its widest cell,
// numbers to the right.
#pragma once

#include <string>
#include <vector>

namespace qxtrace {

class TextTable {
 public:
  enum Align { kLeft, kRight };
  // Adds a column with its heading.
  void AddColumn(std::string heading, Align align);
  // Adds a row: one cell per column, each made safe (safe_text.h) as one
  // line.
  void AddRow(std::vector<std::string> cells);
  // Appends the table to `out`, each line indented by `indent` blanks and
  // without blanks at its end.
  void Render(std::string& out, int indent) const;

 private:
  std::vector<std::string> headings_;
  std::vector<Align> aligns_;
  std::vector<std::vector<std::string>> rows_;
};

// Returns the number of characters of a UTF-8 text.
std::size_t DisplayWidth(const std::string& text);

}  // namespace qxtrace
