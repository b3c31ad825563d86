// A table of the page: headings, cells of escaped text or of numbers, and
// each number's exact value in a data-v attribute, which the page's script
// sorts by (times in microseconds, so they sort exactly).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxtrace {

struct HtmlCell {
  std::string html;  // the cell's content, already HTML
  bool numeric = false;
  std::string value;  // data-v, when not empty
  std::string cssClass;
};

// A count: "7", "12 345" (groups of three past four digits).
HtmlCell CountCell(std::int64_t count);
// Microseconds as milliseconds: "0.042", "12 345.678".
HtmlCell MillisCell(std::uint64_t micros);
// A trace text, escaped.
HtmlCell TextCell(const std::string& text);
// Content that is HTML already.
HtmlCell HtmlContentCell(std::string html, std::string cssClass = {});

class HtmlTable {
 public:
  // `id` names the table on the page; `caption` tells what it lists.
  HtmlTable(std::string id, std::string caption);
  // Adds a column; a numeric one is aligned right and sorts by number.
  void AddColumn(std::string heading, bool numeric);
  void AddRow(std::vector<HtmlCell> cells);
  // Adds a row with a detail under it, across the table (HTML already):
  // each row and its detail are a group, sorted together.
  void AddRow(std::vector<HtmlCell> cells, std::string detail);
  // Returns the table in its scrolling frame.
  std::string Render() const;

 private:
  std::string id_;
  std::string caption_;
  std::vector<std::string> headings_;
  std::vector<bool> numeric_;
  std::vector<std::vector<HtmlCell>> rows_;
  std::vector<std::string> details_;  // none, or one for each row
};

// Returns a statement or error text as code: a long one, or one of several
// lines, folds (its start shows, the whole opens on a click). `lead`, HTML,
// stands before the text on its first line (a rank), folded or not.
std::string FoldedCode(const std::string& text, const std::string& lead = {});

// Returns a count with the name of what it counts: "1 connection",
// "12 345 statements".
std::string CountOf(std::uint64_t count, const char* one, const char* many);

// Returns the digits of `text` grouped by three with a narrow no-break space
// when its whole part has more than four: "12345.678" is "12 345.678".
std::string GroupedDigits(const std::string& text);

}  // namespace qxtrace
