#include "app/diff.h"

#include <fmt/format.h>
#include <limits>

#include "app/output_file.h"
#include "input/byte_source.h"
#include "input/line_reader.h"
#include "model/model.h"
#include "parse/trace_parser.h"
#include "report/diff_html_report.h"
#include "report/diff_json_report.h"
#include "report/diff_text_report.h"
#include "report/diff_view.h"

namespace qxtrace {

namespace {

// 0 when the input was read whole, 1 after a read error (the model holds
// what came before), -1 when it could not be opened.
int ReadInput(const std::string& path, TextDecoder& decoder, Model& model, std::string& err) {
  std::string error;
  std::unique_ptr<ByteSource> source = OpenByteSource(path, error);
  if (source == nullptr) {
    err += fmt::format("qxtrace: {}: {}\n", path, error);
    return -1;
  }
  model.CountFile();
  LineReader reader(*source);
  TraceParser parser(model, 0);
  Line line;
  while (reader.Next(line)) {
    if (line.highBytes) model.CountInvalidBytes(decoder.CountInvalid(line.text));
    parser.Feed(line);
  }
  parser.Finish();
  model.ReachOffset(reader.EndOffset());
  if (!reader.Failed()) return 0;
  err += fmt::format("qxtrace: {}: {} (the comparison covers what was read before)\n", path, reader.Error());
  return 1;
}

}  // namespace

int RunDiff(const Options& options, std::string& out, std::string& err) {
  if (!options.files.empty() || !options.connections.empty() || !options.commands.empty() || options.hasMinMs) {
    err += "qxtrace diff: compares two whole traces, BEFORE and AFTER: no more inputs, and no --connection, "
           "--command or --min-ms\n";
    return 2;
  }
  if (options.before == "-" && options.after == "-") {
    err += "qxtrace diff: only one of the two traces can be standard input\n";
    return 2;
  }
  TextDecoder decoder(options.codePage);
  const std::string inputs[2] = {options.before, options.after};
  ReportView views[2];
  int code = 0;
  for (int side = 0; side < 2; ++side) {
    Model model(Selection(), 0);
    const int read = ReadInput(inputs[side], decoder, model, err);
    if (read < 0) return 1;
    if (read > 0) code = 1;
    views[side] = BuildReportView(model, {inputs[side]}, std::numeric_limits<std::size_t>::max(), decoder);
  }
  DiffView view;
  BuildDiffView(std::move(views[0]), std::move(views[1]), inputs[0], inputs[1], options.top, view);
  if (!options.htmlFile.empty()) {
    std::string error;
    if (!WriteOutputFile(options.htmlFile, RenderDiffHtml(view), out, error)) {
      err += fmt::format("qxtrace: {}: {}\n", options.htmlFile, error);
      code = 1;
    }
  }
  if (options.htmlFile != "-") out += options.json ? RenderDiffJson(view) : RenderDiffText(view);
  return code;
}

}  // namespace qxtrace
