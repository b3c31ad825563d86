#include "app/options.h"

#include <CLI/CLI.hpp>
#include <sstream>

#include "app/output_files.h"
#include "report/safe_text.h"

namespace qxtrace {

namespace {

// The options that a report and diff share, added to `app` (the program's
// own, or diff's, whose help then lists them): the output's form, the code
// page, the findings' thresholds, the threads.
void AddSharedOptions(CLI::App& app, Options& options, std::string& encoding, bool diff) {
  app.add_flag_callback(
      "--json", [&options] { options.format = Format::kJson; },
      diff ? "Write the comparison as one JSON object instead of text."
           : "Write the report as one JSON object instead of text.");
  app.add_option("--encoding", encoding, "The code page the host wrote in: cp1252, cp932 or utf-8.")
      ->check(CLI::IsMember({"cp1252", "cp932", "utf-8", "utf8"}, CLI::ignore_case))
      ->default_str("cp1252");
  app.add_option("--top", options.top,
                 diff ? "How many statements each ranking and list shows."
                      : "How many statements, connections and slowest requests to list.")
      ->check(CLI::NonNegativeNumber)
      ->default_str("20");
  // The forms written to files, those of a comparison for diff.
  for (const OutputFormat& format : OutputFormats()) {
    if (format.option == nullptr || (diff && format.diffHelp == nullptr)) continue;
    app.add_option(format.option, options.outputFiles[static_cast<std::size_t>(format.format)],
                   diff ? format.diffHelp : format.help)
        ->type_name("FILE");
  }

  // The thresholds of each kind of finding, in the list's order.
  FindingKinds::ForEach([&](auto tag) {
    using Kind = typename decltype(tag)::Type;
    typename Kind::Rule& rule = options.findings.Of<Kind>();
    for (const auto& threshold : Kind::kThresholds) {
      std::uint64_t& value = rule.*threshold.value;
      app.add_option(threshold.option, value, threshold.help)
          ->type_name(threshold.unit)
          ->check(threshold.minimum > 0 ? CLI::Validator(CLI::PositiveNumber)
                                        : CLI::Validator(CLI::NonNegativeNumber))
          ->default_str(std::to_string(value));
    }
  });
  app.add_option("-j,--threads", options.threads,
                 "Threads to read a file with (default 0: one a core); 1 reads on one.")
      ->check(CLI::NonNegativeNumber);
}

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, Options& options, std::string& out,
                     std::string& err) {
  CLI::App app{"qxtrace: where the time of a database-interface trace went, and what failed.",
               "qxtrace"};
  app.set_version_flag("--version", "qxtrace " QXTRACE_VERSION);
  // File names start with "/" on most systems: never an option, on Windows too.
  app.allow_windows_style_options(false);
  app.add_option("files", options.files,
                 "Trace files; \"-\" or none reads standard input. Files ending in .gz are "
                 "decompressed.")
      ->type_name("FILE");
  std::string encoding = "cp1252";
  AddSharedOptions(app, options, encoding, false);
  // One value each time (repeat the option for more), so that the input
  // files that follow are not taken for more values.
  app.add_option(
         "--connection", options.connections,
         "Only this connection's requests (its address as the trace writes it); may be repeated.")
      ->type_name("ADDR")
      ->allow_extra_args(false);
  app.add_option("--command", options.commands,
                 "Only requests of this title, as the report's commands name it (any case); may be "
                 "repeated.")
      ->type_name("TITLE")
      ->allow_extra_args(false);
  // Its value is read where the other filters are, and said wrong as theirs are.
  app.add_option("--min-ms", options.minMs,
                 "Only requests that took at least this many milliseconds.")
      ->type_name("MS");

  // ---- Following a trace as the host writes it
  CLI::Option* follow = app.add_flag(
      "--follow", options.follow,
      "Read FILE to its end, then what the host appends: a view of the figures every "
      "second (on a terminal; else one JSON object a line), the report at q or Ctrl-C.");
  // The help names it N alone: the library's own words for the check and
  // the need run together ("N:NONNEGATIVE Needs: --follow"), and the
  // description says it.
  app.add_option("--intervals", options.intervals,
                 "With --follow: end after this many intervals of a second, as at q (a whole "
                 "number; 0, the default: at q or Ctrl-C).")
      ->type_name("N")
      ->option_text("N")
      ->check(CLI::NonNegativeNumber)
      ->needs(follow);

  // ---- diff BEFORE AFTER: the shared options are its own too, so that
  // its help lists them (given before "diff", they are the program's).
  CLI::App* diff = app.add_subcommand("diff",
                                      "Compare two traces: statements matched by fingerprint, the "
                                      "changes in total and mean time, calls and "
                                      "rows ranked, new and vanished statements listed.");
  diff->add_option("before", options.before,
                   "The trace before (a file, .gz, or \"-\" for standard input).")
      ->type_name("FILE")
      ->required();
  diff->add_option("after", options.after, "The trace after.")->type_name("FILE")->required();
  AddSharedOptions(*diff, options, encoding, true);
  diff->fallthrough();
  // Progress, JSON lines.
  app.add_flag("-q,--quiet", options.quiet, "No progress line on standard error.");
  app.add_option("--jsonl", options.jsonLines,
                 "Also write every selected request to FILE, one JSON object a line.")
      ->type_name("FILE");

  std::ostringstream outStream;
  std::ostringstream errStream;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error, outStream, errStream);
    out = outStream.str();
    // Its messages quote the command line, which may hold anything.
    err = SafeText(errStream.str(), LineBreaks::kKeep);
    return code;
  }
  options.hasMinMs = app.count("--min-ms") > 0;
  options.diff = diff->parsed();
  CodePage page = CodePage::kCp1252;
  ParseCodePage(encoding, page);
  options.codePage = page;
  return -1;
}

}  // namespace qxtrace
