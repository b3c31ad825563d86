// The forms a report is written in, one renderer each: the text or the
// JSON report on standard output, and the forms that go to a file of their
// own option besides it ("-": to standard output, instead of the report).
// A form is one value of Format and one row of OutputFormats(); the
// options, the checks of their files and the writing walk the rows
// (app/output_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/code_page.h"
#include "model/model.h"
#include "report/diff_view.h"
#include "report/report_view.h"

namespace qxtrace {

enum class Format : std::uint8_t { kText, kJson, kHtml, kCsv, kCount };
constexpr std::size_t kFormatCount = static_cast<std::size_t>(Format::kCount);

// What a report's renderer may draw on.
struct ReportOutput {
  const std::vector<std::string>& files;  // the inputs as named
  std::string filters;                    // the selection's options as given, or empty
  const Model& model;
  const ReportView& view;  // of the top N
  TextDecoder& decoder;
};

struct OutputFormat {
  Format format;
  // Its file's option, or null for a form of standard output alone.
  const char* option;
  const char* help;      // of that option, for a report
  const char* diffHelp;  // for diff, or null: the form has no comparison
  std::string (*report)(const ReportOutput& output);
  std::string (*diff)(const DiffView& view);  // null with diffHelp
};

// Every form, in the order of Format.
const std::vector<OutputFormat>& OutputFormats();

// The renderers that take more than a view, each in a file of its own.
std::string RenderStatementsCsv(const ReportOutput& output);  // csv_report.cpp

}  // namespace qxtrace
