// The forms qxtrace writes a report in, one renderer each: the text or the
// JSON report on standard output, and the forms that go to a file of their
// own option besides it ("-": to standard output, instead of the report).
// A form is one row here; the options, the checks of their files and the
// writing walk the rows.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"
#include "input/code_page.h"
#include "model/model.h"
#include "report/diff_view.h"
#include "report/report_view.h"

namespace qxtrace {

// What a report's renderer may draw on.
struct ReportOutput {
  const Options& options;
  const std::vector<std::string>& files;  // the inputs as named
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

// Returns the options of files, with commas between: "--html, --csv".
std::string FileOptionNames();

}  // namespace qxtrace
