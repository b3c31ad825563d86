/*
 * Holds the table that ties each output form to its option, its help texts and its renderers for a
 * report and for a diff. Text, JSON and the HTML page draw on the view already cut to the top N,
 * while CSV builds a second view from the model without that limit. Callers walk the rows or index
 * them by Format, so a new form needs its row at the matching place.
 */
#include "app/output_formats.h"

#include <cstdint>

#include "report/csv_report.h"
#include "report/diff_html_report.h"
#include "report/diff_json_report.h"
#include "report/diff_text_report.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/text_report.h"
#include "report/timeline_view.h"

namespace qxtrace {

namespace {

// The selection's options as the command line gave them, for the page.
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

// The timeline is built here from the model and the view, so only a run that asks for the page
// pays for it.
std::string Page(const ReportOutput& output) {
  PageContext context;
  context.files = output.files;
  context.filters = FilterText(output.options);
  return RenderHtml(output.view, BuildTimelineView(output.model, output.view), context);
}

// Every statement, not only the report's top N: a spreadsheet sorts and
// sums them all.
std::string StatementsCsv(const ReportOutput& output) {
  return RenderCsv(BuildReportView(output.model, output.files, SIZE_MAX, output.decoder));
}

}  // namespace

const std::vector<OutputFormat>& OutputFormats() {
  // Built once, at the first call. The lambdas capture nothing, which lets them convert to plain
  // function pointers; all they need arrives in ReportOutput. A null option keeps a form off the
  // file options, and a null diff renderer makes CheckOutputOptions refuse that form's file for a
  // comparison.
  static const std::vector<OutputFormat> formats = {
      {Format::kText, nullptr, nullptr, nullptr,
       [](const ReportOutput& output) { return RenderText(output.view); }, RenderDiffText},
      {Format::kJson, nullptr, nullptr, nullptr,
       [](const ReportOutput& output) { return RenderJson(output.view); }, RenderDiffJson},
      {Format::kHtml, "--html",
       "Also write the report as a self-contained HTML page with charts to this file (\"-\": to "
       "standard output, instead of the report).",
       "Also write the comparison as a self-contained HTML page to this file (\"-\": to standard "
       "output, instead of the text or JSON).",
       Page, RenderDiffHtml},
      {Format::kCsv, "--csv",
       "Also write every statement as a row of a CSV table to this file (\"-\": to standard "
       "output, instead of the report).",
       nullptr, StatementsCsv, nullptr},
  };
  return formats;
}

std::string FileOptionNames() {
  std::string text;
  for (const OutputFormat& format : OutputFormats()) {
    // Text and JSON have no file option, so the names here are those of HTML and CSV.
    if (format.option == nullptr) continue;
    if (!text.empty()) text += ", ";
    text += format.option;
  }
  return text;
}

}  // namespace qxtrace
