// The command line of qxtrace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/code_page.h"
#include "model/finding_rules.h"
#include "report/output_forms.h"

namespace qxtrace {

struct Options {
  std::vector<std::string> files;  // "-" or none: standard input
  Format format = Format::kText;   // on standard output: --json's, or the text
  CodePage codePage = CodePage::kCp1252;
  std::size_t top = 20;
  std::vector<std::string> connections;
  std::vector<std::string> commands;
  bool hasMinMs = false;
  std::string minMs;      // as written: read exactly by the selection
  FindingRules findings;  // --findings-...

  // The files of the forms that have one, by Format (--html FILE, --csv
  // FILE; "-": standard output, instead of the report), empty for none.
  std::string outputFiles[kFormatCount];
  const std::string& OutputFile(Format form) const {
    return outputFiles[static_cast<std::size_t>(form)];
  }

  // diff BEFORE AFTER: the comparison of two traces instead of a report.
  bool diff = false;
  std::string before;
  std::string after;
  // --follow FILE: the view of a trace as the host writes it; --intervals N
  // ends it after N intervals (0: at q or Ctrl-C).
  bool follow = false;
  std::uint64_t intervals = 0;
  // ---- Threads, progress, JSON lines
  unsigned threads = 0;   // -j: 0 for every core
  bool quiet = false;     // no progress line
  std::string jsonLines;  // --jsonl FILE, or empty
};

// Reads the command line into `options`. Returns -1 to go on, or the exit
// code to end with at once (after --help, --version or a bad option), with
// what to print in `out` (standard output) and `err` (standard error).
int ParseCommandLine(int argc, const char* const* argv, Options& options, std::string& out,
                     std::string& err);

}  // namespace qxtrace
