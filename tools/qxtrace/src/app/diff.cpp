/*
 * Compares two traces by reading them one after the other, each into a model of its own, and
 * reducing each model to a report view. The two views are then joined into one comparison, which
 * the output formats render. Options are checked before any reading. A trace that breaks off
 * partway still takes part, and the exit code remembers it.
 */
#include "app/diff.h"

#include <fmt/format.h>
#include <limits>
#include <new>

#include "app/output_files.h"
#include "app/read_input.h"
#include "model/model.h"
#include "report/diff_view.h"
#include "report/safe_text.h"

namespace qxtrace {

int RunDiff(const Options& options, std::string& out, std::string& err) {
  if (!options.files.empty() || !options.connections.empty() || !options.commands.empty() ||
      options.hasMinMs) {
    err +=
        "qxtrace diff: compares two whole traces, BEFORE and AFTER: no more inputs, and no "
        "--connection, "
        "--command or --min-ms\n";
    return 2;
  }
  // Standard input can be read only once, so it cannot serve both sides.
  if (options.before == "-" && options.after == "-") {
    err += "qxtrace diff: only one of the two traces can be standard input\n";
    return 2;
  }
  if (!CheckOutputFiles(options, err)) return 1;
  std::string error;
  TextDecoder decoder(options.codePage);
  const std::string inputs[2] = {options.before, options.after};
  ReportView views[2];
  int code = 0;
  InputSettings settings;
  settings.threads = ThreadsFor(options.threads);
  settings.codePage = options.codePage;
  for (int side = 0; side < 2; ++side) {
    // Declared outside the try block so that what was read survives a bad_alloc and can still be
    // compared.
    Model model(Selection(), 0);
    model.SetFindingRules(options.findings);
    std::uint64_t offset = 0;
    bool opened = false;
    error.clear();
    try {
      if (!ReadInput(inputs[side], 0, offset, model, settings, opened, error)) {
        // Without an opened input there is nothing to compare; a failure after opening keeps the
        // part already read.
        if (!opened) {
          err += fmt::format("qxtrace: {}: {}\n", InputName(inputs[side]), error);
          return 1;
        }
        err += fmt::format("qxtrace: {}: {} (the comparison covers what was read before)\n",
                           InputName(inputs[side]), error);
        code = 1;
      }
    } catch (const std::bad_alloc&) {
      // Comes first because the message and the view below need memory themselves.
      model.ReleaseLookups();
      err += fmt::format(
          "qxtrace: {}: memory ran out after {} lines; the comparison covers what was read "
          "before\n",
          InputName(inputs[side]), model.Input().lines);
      code = 1;
    }
    model.ReachOffset(offset);
    // No row limit here: cutting each side first could drop a statement from one side only.
    // options.top applies once the sides are joined.
    views[side] =
        BuildReportView(model, {inputs[side]}, std::numeric_limits<std::size_t>::max(), decoder);
  }
  DiffView view;
  BuildDiffView(std::move(views[0]), std::move(views[1]), inputs[0], inputs[1], options.top, view);
  // Only forms of a comparison have files here: CheckOutputOptions saw to it.
  const auto render = [&view](const OutputFormat& format) { return format.diff(view); };
  if (!WriteOutputs(options, render, out, err)) code = 1;
  return code;
}

}  // namespace qxtrace
