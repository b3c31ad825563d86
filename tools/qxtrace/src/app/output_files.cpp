/*
 * Carries the output forms from the command line to their destinations by walking the rows of
 * OutputFormats(). The option checks and the trial opening of files come before any input is read,
 * so a bad destination costs no long run. WriteOutputs comes last and calls back to the caller for
 * the bytes, which lets a report and a diff share the same loop.
 */
#include "app/output_files.h"

#include <fmt/format.h>

#include "app/output_file.h"
#include "report/safe_text.h"

namespace qxtrace {

std::string FilterText(const Options& options) {
  std::string text;
  const auto add = [&](const char* option, const std::string& value) {
    if (!text.empty()) text += ' ';
    text += option;
    text += ' ';
    // A value with a space is quoted so that it still reads as one argument: a title "a b" gives
    // --command "a b".
    text += value.find(' ') == std::string::npos ? value : '"' + value + '"';
  };
  for (const std::string& address : options.connections) add("--connection", address);
  for (const std::string& title : options.commands) add("--command", title);
  if (options.hasMinMs) add("--min-ms", options.minMs);
  return text;
}

int CheckOutputOptions(const Options& options, std::string& err) {
  std::string toOutput;  // the options that name standard output
  for (const OutputFormat& format : OutputFormats()) {
    if (format.option == nullptr || options.OutputFile(format.format) != "-") continue;
    toOutput += toOutput.empty() ? "" : " and ";
    toOutput += std::string(format.option) + " -";
  }
  // The joining word appears only from the second name on, as in "--html - and --csv -", so
  // finding it means two forms compete for standard output.
  if (toOutput.find(" and ") != std::string::npos) {
    err += fmt::format("qxtrace: {}: only one of them can write to standard output\n", toOutput);
    return 2;
  }
  for (const OutputFormat& format : OutputFormats()) {
    if (options.diff && format.option != nullptr && format.diff == nullptr &&
        !options.OutputFile(format.format).empty()) {
      err += fmt::format("qxtrace: {} writes a form of a report, not of diff\n", format.option);
      return 2;
    }
  }
  return -1;
}

bool CheckOutputFiles(const Options& options, std::string& err) {
  for (const OutputFormat& format : OutputFormats()) {
    const std::string& path = format.option != nullptr ? options.OutputFile(format.format) : "";
    std::string error;
    // An empty path means the option was not given, or the form has none; neither is opened.
    if (!path.empty() && !CheckOutputFile(path, error)) {
      err += fmt::format("qxtrace: {} {}: {}\n", format.option, SafeText(path), error);
      return false;
    }
  }
  return true;
}

bool WriteOutputs(const Options& options,
                  const std::function<std::string(const OutputFormat&)>& render, std::string& out,
                  std::string& err) {
  bool written = true;
  bool toOutput = false;
  for (const OutputFormat& format : OutputFormats()) {
    const std::string& path = format.option != nullptr ? options.OutputFile(format.format) : "";
    if (path.empty()) continue;
    toOutput = toOutput || path == "-";
    std::string error;
    if (!WriteOutputFile(path, render(format), out, error)) {
      err += fmt::format("qxtrace: {} {}: {}\n", format.option, SafeText(path), error);
      // A failed file does not end the loop: the remaining forms are still written, and the
      // failure shows in the result.
      written = false;
    }
  }
  // Indexing by the enum's value relies on the table's rows standing in the order of Format.
  if (!toOutput) out += render(OutputFormats()[static_cast<std::size_t>(options.format)]);
  return written;
}

std::string FileOptionNames() {
  std::string text;
  for (const OutputFormat& format : OutputFormats()) {
    if (format.option == nullptr) continue;
    if (!text.empty()) text += ", ";
    text += format.option;
  }
  return text;
}

}  // namespace qxtrace
