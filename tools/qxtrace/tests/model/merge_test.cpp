// The model's partial states merge: the models of two inputs, merged in
// their order, report the same bytes as one model that read both.
#include <gtest/gtest.h>

#include "input/code_page.h"
#include "input/line_reader.h"
#include "model/model.h"
#include "parse/trace_parser.h"
#include "report/json_report.h"
#include "report/report_view.h"
#include "report/text_report.h"
#include "support/memory_source.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

void Read(Model& model, const std::string& path, std::uint32_t file) {
  MemorySource source(ReadFileBytes(path), 1 << 20);
  LineReader reader(source);
  TraceParser parser(model, file);
  model.CountFile();
  Line line;
  while (reader.Next(line)) parser.Feed(line);
  parser.Finish();
}

TEST(ModelMerge, MergedInputsReportAsOne) {
  const std::string golden = QXTRACE_GOLDEN_DIR;
  const std::vector<std::string> files = {golden + "/module_session.trace", golden + "/interleaved.trace",
                                          golden + "/module_session.trace"};
  Model whole(Selection(), 5);
  for (std::uint32_t i = 0; i < files.size(); ++i) Read(whole, files[i], i);
  Model merged(Selection(), 5);
  Read(merged, files[0], 0);
  for (std::uint32_t i = 1; i < files.size(); ++i) {
    Model part(Selection(), 5);
    Read(part, files[i], i);
    merged.Merge(part);
  }
  TextDecoder decoder(CodePage::kCp1252);
  const ReportView a = BuildReportView(whole, files, 5, decoder);
  const ReportView b = BuildReportView(merged, files, 5, decoder);
  EXPECT_EQ(FirstDifference(RenderJson(a), RenderJson(b)), "");
  EXPECT_EQ(FirstDifference(RenderText(a), RenderText(b)), "");
}

}  // namespace
}  // namespace qxtrace
