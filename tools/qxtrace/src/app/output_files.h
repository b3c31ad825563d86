// The files of the output forms (report/output_forms.h), checked before
// any reading and written at the end, for a report and for diff alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/options.h"
#include "report/output_forms.h"

namespace qxtrace {

// Returns the selection's options as the command line gave them, for the
// page.
std::string FilterText(const Options& options);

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
