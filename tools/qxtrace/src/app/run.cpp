#include "app/run.h"

#include <fmt/format.h>
#include <new>

#include "app/minimum_duration.h"
#include "app/progress_line.h"
#include "format/prefix.h"
#include "input/file_pieces.h"
#include "model/model.h"
#include "parse/trace_parser.h"
#include "app/diff.h"
#include "app/follow.h"
#include "app/output_files.h"
#include "report/json_lines.h"
#include "report/report_view.h"
#include "report/safe_text.h"

namespace qxtrace {

bool BuildSelection(const Options& options, Selection& selection, std::string& err) {
  for (const std::string& text : options.connections) {
    std::uint64_t address = 0;
    if (!ParseAddress(text, address)) {
      err +=
          fmt::format("qxtrace: --connection {}: not a connection address (hexadecimal digits)\n",
                      SafeText(text));
      return false;
    }
    selection.addresses.push_back(address);
  }
  for (const std::string& name : options.commands) {
    const TitleId title = FindTitleIgnoringCase(name);
    if (title == kNoTitle) {
      err += fmt::format("qxtrace: --command {}: no such title; the titles are:\n", SafeText(name));
      for (std::size_t id = 0; id < TitleCount(); ++id)
        err += fmt::format("  {}\n", TitleAt(static_cast<TitleId>(id)).name);
      return false;
    }
    selection.titles.push_back(title);
  }
  if (options.hasMinMs) {
    selection.hasMinimum = true;
    if (!ParseMinimumMillis(options.minMs, selection.minimumMicros)) {
      err += fmt::format("qxtrace: --min-ms {}: not a number of milliseconds, 0 or more\n",
                         SafeText(options.minMs));
      return false;
    }
  }
  return true;
}

namespace {

// Returns the bytes of the inputs when all are plain files, else 0 (the
// bytes a stream or a compressed file holds are not known beforehand).
std::uint64_t PlainFilesSize(const std::vector<std::string>& files) {
  std::uint64_t total = 0;
  for (const std::string& path : files) {
    std::uint64_t size = 0;
    if ((path.size() >= 3 && path.compare(path.size() - 3, 3, ".gz") == 0) ||
        !RegularFileSize(path, size))
      return 0;
    total += size;
  }
  return total;
}

// Says so when more than half of the lines an input added are unparsed:
// the input is most likely not a trace (another file named by mistake).
// Returns true then.
bool MostlyNotTrace(const InputCounters& before, const InputCounters& after, std::string& err,
                    const std::string& path) {
  const std::uint64_t lines = after.lines - before.lines;
  const std::uint64_t unparsed = after.unparsedLines - before.unparsedLines;
  if (unparsed * 2 <= lines) return false;
  err +=
      fmt::format("qxtrace: {}: most of it is not trace lines ({} of its {} lines are unparsed)\n",
                  InputName(path), unparsed, lines);
  return true;
}

// Names each --connection that no connection of the input has: its
// report would be empty for a reason the report cannot show.
void SayUnmatchedConnections(const Options& options, const Selection& selection, const Model& model,
                             std::string& err) {
  for (std::size_t i = 0; i < selection.addresses.size(); ++i) {
    bool found = false;
    for (const ConnectionStats& connection : model.Connections()) {
      found = found || connection.address == selection.addresses[i];
    }
    if (!found) {
      err += fmt::format("qxtrace: --connection {}: no connection of the input has this address\n",
                         SafeText(options.connections[i]));
    }
  }
}

}  // namespace

int RunReport(const Options& options, std::string& out, std::string& err,
              const ReadingHooks* hooks) {
  if (const int code = CheckOutputOptions(options, err); code >= 0) return code;
  if (options.diff) return RunDiff(options, out, err);
  if (options.follow) return RunFollow(options, out, err);
  Selection selection;
  if (!BuildSelection(options, selection, err)) return 2;
  std::vector<std::string> files = options.files;
  if (files.empty()) files.push_back("-");

  TextDecoder decoder(options.codePage);
  Model model(selection, options.top);
  model.SetFindingRules(options.findings);
  InputSettings settings;
  settings.threads = ThreadsFor(options.threads);
  settings.codePage = options.codePage;
  settings.hooks = hooks;

  // The files the run writes, checked before any reading.
  if (!CheckOutputFiles(options, err)) return 1;
  std::string error;
  std::unique_ptr<JsonLinesWriter> jsonLines;
  if (!options.jsonLines.empty()) {
    jsonLines = std::make_unique<JsonLinesWriter>(files, options.codePage);
    if (!jsonLines->Open(options.jsonLines, settings.threads > 1, error)) {
      err += fmt::format("qxtrace: --jsonl {}: {}\n", SafeText(options.jsonLines), error);
      return 1;
    }
    model.SetRequestSink(jsonLines.get());
    settings.output = jsonLines.get();
  }
  std::unique_ptr<ProgressLine> progress;
  if (!options.quiet && StandardErrorIsTerminal()) {
    progress = std::make_unique<ProgressLine>(PlainFilesSize(files));
    settings.progress = progress->Counter();
    progress->Start();
  }

  int code = 0;
  std::size_t read = 0;      // inputs opened
  std::uint64_t offset = 0;  // where the next input starts: the inputs one after the other
  for (std::size_t index = 0; index < files.size(); ++index) {
    const InputCounters before = model.Input();
    bool opened = false;
    error.clear();
    bool whole = false;
    try {
      whole = ReadInput(files[index], static_cast<std::uint32_t>(index), offset, model, settings,
                        opened, error);
    } catch (const std::bad_alloc&) {
      // The model holds what was read; the reading's own memory is gone
      // with it, and the lookups make room for the report.
      model.ReleaseLookups();
      if (opened) ++read;
      err += fmt::format(
          "qxtrace: {}: memory ran out after {} lines ({} distinct statements); reading stopped "
          "there, and the "
          "report covers what was read before\n",
          InputName(files[index]), model.Input().lines, model.Statements().size());
      code = 1;
      break;
    }
    model.ReachOffset(offset);
    if (opened) ++read;
    if (!whole) {
      err += opened ? fmt::format("qxtrace: {}: {} (the report covers what was read before)\n",
                                  InputName(files[index]), error)
                    : fmt::format("qxtrace: {}: {}\n", InputName(files[index]), error);
      code = 1;
    }
    // One complaint an input: damage explains its unparsed lines.
    if (opened && whole && MostlyNotTrace(before, model.Input(), err, files[index])) code = 1;
  }
  if (progress != nullptr) progress->Stop();
  if (jsonLines != nullptr && !jsonLines->Close(error)) {
    err += fmt::format("qxtrace: --jsonl {}: {}\n", SafeText(options.jsonLines), error);
    code = 1;
  }
  // Nothing was read: an empty report would only hide the complaints.
  if (read == 0) return 1;
  SayUnmatchedConnections(options, selection, model, err);
  const ReportView view = BuildReportView(model, files, options.top, decoder);
  const ReportOutput output{files, FilterText(options), model, view, decoder};
  const auto render = [&output](const OutputFormat& format) { return format.report(output); };
  if (!WriteOutputs(options, render, out, err)) code = 1;
  return code;
}

}  // namespace qxtrace
