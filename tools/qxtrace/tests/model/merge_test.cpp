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

// Reads one file that starts at byte `offset` of the input; returns where
// the next starts.
std::uint64_t Read(Model& model, const std::string& path, std::uint32_t file,
                   std::uint64_t offset) {
  MemorySource source(ReadFileBytes(path), 1 << 20);
  LineReader reader(source);
  reader.StartAt(offset);
  TraceParser parser(model, file);
  model.CountFile();
  Line line;
  while (reader.Next(line)) parser.Feed(line);
  parser.Finish();
  model.ReachOffset(reader.EndOffset());
  return reader.EndOffset();
}

TEST(ModelMerge, MergedInputsReportAsOne) {
  const std::string golden = QXTRACE_GOLDEN_DIR;
  const std::vector<std::string> files = {golden + "/module_session.trace",
                                          golden + "/interleaved.trace",
                                          golden + "/module_session.trace"};
  Model whole(Selection(), 5);
  std::uint64_t offset = 0;
  for (std::uint32_t i = 0; i < files.size(); ++i) offset = Read(whole, files[i], i, offset);
  Model merged(Selection(), 5);
  offset = Read(merged, files[0], 0, 0);
  for (std::uint32_t i = 1; i < files.size(); ++i) {
    Model part(Selection(), 5);
    offset = Read(part, files[i], i, offset);
    merged.Merge(part);
  }
  TextDecoder decoder(CodePage::kCp1252);
  const ReportView a = BuildReportView(whole, files, 5, decoder);
  const ReportView b = BuildReportView(merged, files, 5, decoder);
  EXPECT_EQ(FirstDifference(RenderJson(a), RenderJson(b)), "");
  EXPECT_EQ(FirstDifference(RenderText(a), RenderText(b)), "");

  // The timeline by position, each connection's lane included.
  const Timeline& t = whole.Course();
  const Timeline& u = merged.Course();
  ASSERT_EQ(t.SliceBytes(), u.SliceBytes());
  ASSERT_EQ(t.End(), offset);
  ASSERT_EQ(u.End(), offset);
  std::uint64_t requests = 0;
  for (std::size_t i = 0; i < t.SliceCount(); ++i) {
    EXPECT_EQ(t.SliceAt(i).requests, u.SliceAt(i).requests) << i;
    EXPECT_EQ(t.SliceAt(i).micros, u.SliceAt(i).micros) << i;
    requests += t.SliceAt(i).requests;
    for (std::uint32_t c = 0; c < whole.Connections().size(); ++c)
      EXPECT_EQ(t.LaneCount(c, i), u.LaneCount(c, i));
  }
  EXPECT_EQ(requests, whole.Requests());
}

}  // namespace
}  // namespace qxtrace
