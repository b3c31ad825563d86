/*
 * Keeps each test's figures in a tab-separated file beside the running program and counts the
 * trace lines that a fault cost. A test calls ForgetFigures first and RecordFigures last, so
 * stopping in between leaves no file.
 */
#include "faults/fault_figures.h"

#include <windows.h>

#include <stdio.h>

#include <map>

namespace {

std::string FiguresDirectory() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(0, path, sizeof path);
  std::string directory(path, length);
  // The + 1 keeps the separator at the end of the program's directory.
  directory = directory.substr(0, directory.find_last_of("\\/") + 1) + "fault-figures\\";
  CreateDirectoryA(directory.c_str(), 0);
  return directory;
}

// Tabs and line breaks would break the file's rows.
std::string Cell(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

void ForgetFigures(const std::string& name) {
  DeleteFileA((FiguresDirectory() + name + ".tsv").c_str());
}

void RecordFigures(const std::string& name, const std::vector<FigureRow>& rows) {
  FILE* file = fopen((FiguresDirectory() + name + ".tsv").c_str(), "wb");
  // The caller is not told that the file could not be opened; the rows are dropped.
  if (file == 0) return;
  for (const FigureRow& row : rows) {
    fprintf(file, "%s\t%s\t%lld\t%lld\t%lld\t%lld\t%lld\t%s\n", Cell(row.area).c_str(),
            Cell(row.what).c_str(), row.times, row.linesLost, row.blocksLeaked, row.badFrees,
            row.crashes, Cell(row.note).c_str());
  }
  fclose(file);
}

long long CountLinesLost(const std::string& expected, const std::string& actual) {
  auto split = [](const std::string& text) {
    std::map<std::string, long long> lines;
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      ++lines[text.substr(at, end - at)];
      at = end + 2;
    }
    return lines;
  };
  std::map<std::string, long long> have = split(actual);
  long long lost = 0;
  for (const auto& line : split(expected)) {
    long long found = have.count(line.first) ? have[line.first] : 0;
    // A line expected three times and found once adds 2. Surplus lines in the actual text do not
    // offset losses, and order is ignored.
    if (line.second > found) lost += line.second - found;
  }
  return lost;
}
