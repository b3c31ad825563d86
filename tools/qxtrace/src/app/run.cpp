#include "app/run.h"

#include <fmt/format.h>
#include <cstdint>
#include <new>

#include "app/minimum_duration.h"
#include "app/progress_line.h"
#include "format/prefix.h"
#include "input/file_pieces.h"
#include "model/model.h"
#include "parse/trace_parser.h"
#include "app/diff.h"
#include "app/follow.h"
#include "app/output_file.h"
#include "report/csv_report.h"
#include "report/html_report.h"
#include "report/json_lines.h"
#include "report/json_report.h"
#include "report/report_view.h"
#include "report/safe_text.h"
#include "report/text_report.h"
#include "report/timeline_view.h"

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

// ---- The page of --html

// The selection's options as the command line gave them.
std::string FilterText(const Options& options) {
  std::string text;
  const auto add = [&](const char* option, const std::string& value) {
    if (!text.empty()) text += ' ';
    text += option;
    text += ' ';
    text += value.find(' ') == std::string::npos ? value : '"' + value + '"';
  };
  for (const std::string& address : options.connections) add("--connection", address);
  for (const std::string& title : options.commands) add("--command", title);
  if (options.hasMinMs) add("--min-ms", options.minMs);
  return text;
}

bool WritePage(const Options& options, const std::vector<std::string>& files, const Model& model,
               const ReportView& view, std::string& out, std::string& err) {
  PageContext context;
  context.files = files;
  context.filters = FilterText(options);
  const std::string page = RenderHtml(view, BuildTimelineView(model, view), context);
  std::string error;
  if (WriteOutputFile(options.htmlFile, page, out, error)) return true;
  err += fmt::format("qxtrace: --html {}: {}\n", SafeText(options.htmlFile), error);
  return false;
}

// The CSV of --csv: every statement, not only the report's top N, so that
// a spreadsheet sorts and sums them all.
bool WriteCsv(const Options& options, const Model& model, const std::vector<std::string>& files,
              TextDecoder& decoder, std::string& out, std::string& err) {
  const ReportView all = BuildReportView(model, files, SIZE_MAX, decoder);
  std::string error;
  if (WriteOutputFile(options.csvFile, RenderCsv(all), out, error)) return true;
  err += fmt::format("qxtrace: --csv {}: {}\n", SafeText(options.csvFile), error);
  return false;
}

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
  if ((options.diff || options.follow) && !options.csvFile.empty()) {
    err += fmt::format("qxtrace: --csv writes a report's statements, not with {}\n",
                       options.diff ? "diff" : "--follow");
    return 2;
  }
  if (options.htmlFile == "-" && options.csvFile == "-") {
    err += "qxtrace: --html - and --csv -: only one of them can write to standard output\n";
    return 2;
  }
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
  std::string error;
  if (!options.htmlFile.empty() && !CheckOutputFile(options.htmlFile, error)) {
    err += fmt::format("qxtrace: --html {}: {}\n", SafeText(options.htmlFile), error);
    return 1;
  }
  if (!options.csvFile.empty() && !CheckOutputFile(options.csvFile, error)) {
    err += fmt::format("qxtrace: --csv {}: {}\n", SafeText(options.csvFile), error);
    return 1;
  }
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
  if (!options.htmlFile.empty() && !WritePage(options, files, model, view, out, err)) code = 1;
  if (!options.csvFile.empty() && !WriteCsv(options, model, files, decoder, out, err)) code = 1;
  if (options.htmlFile != "-" && options.csvFile != "-")
    out += options.json ? RenderJson(view) : RenderText(view);
  return code;
}

}  // namespace qxtrace
