// The forms qxtrace writes a report in, one renderer each: the text or the
// JSON report on standard output, and the forms that go to a file of their
// own option besides it ("-": to standard output, instead of the report).
// A form is one row here; the options, the checks of their files and the
// writing walk the rows.
#pragma once

#include <functional>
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

// Checks what the options of files ask for: at most one of them is
// standard output, and diff only with forms of a comparison. Returns the
// exit code to end with at once (2, said in `err`), or -1 to go on.
int CheckOutputOptions(const Options& options, std::string& err);

// Checks, before any reading, that each file of a form can be written.
// Returns false, with the complaint in `err`, when one cannot.
bool CheckOutputFiles(const Options& options, std::string& err);

// Writes each form that has a file with the bytes `render` makes of it,
// then the form of standard output to `out` unless a file took its place.
// Returns false, with the complaints in `err`, when a file could not be
// written.
bool WriteOutputs(const Options& options,
                  const std::function<std::string(const OutputFormat&)>& render, std::string& out,
                  std::string& err);

// Returns the options of files, with commas between: "--html, --csv".
std::string FileOptionNames();

}  // namespace qxtrace
