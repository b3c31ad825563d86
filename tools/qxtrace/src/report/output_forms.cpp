/*
 * Lists the output formats in one table, each with its option, its help texts and the functions
 * that render a report and a comparison. Text and JSON have no option of their own here, so those
 * entries are null. Most renderers need little more than the view, but the page also needs the
 * model, from which its timeline is built.
 */
#include "report/output_forms.h"

#include "report/diff_html_report.h"
#include "report/diff_json_report.h"
#include "report/diff_text_report.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/text_report.h"
#include "report/timeline_view.h"

namespace qxtrace {

namespace {

std::string Page(const ReportOutput& output) {
  PageContext context;
  context.files = output.files;
  context.filters = output.filters;
  return RenderHtml(output.view, BuildTimelineView(output.model, output.view), context);
}

}  // namespace

// Built on the first call and kept until the program ends, so references to it stay valid. CSV has
// no comparison renderer: test that entry for null before calling it.
const std::vector<OutputFormat>& OutputFormats() {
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
       nullptr, RenderStatementsCsv, nullptr},
  };
  return formats;
}

}  // namespace qxtrace
