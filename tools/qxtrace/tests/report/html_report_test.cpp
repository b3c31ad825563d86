// --html FILE: the page goes to the file and the report to standard output
// as before; "-" puts the page there instead; a file that cannot be
// written is named and ends the run with 1 before any reading. What the
// page shows is tested
// in the browser (browser/page_test.mjs).
#include <gtest/gtest.h>

#include "support/run_in_process.h"

namespace qxtrace {
namespace {

const std::string kGolden = QXTRACE_GOLDEN_DIR;

TEST(HtmlOption, PageToAFileOrToStandardOutput) {
  const std::string trace = kGolden + "/module_session.trace";
  const std::string page = testing::TempDir() + "/qxtrace-page.html";
  const RunResult toFile = RunInProcess({"--html", page, trace});
  EXPECT_EQ(toFile.code, 0) << toFile.err;
  EXPECT_EQ(FirstDifference(ReadFileBytes(kGolden + "/module_session.txt"), toFile.out), "");
  const std::string written = ReadFileBytes(page);
  EXPECT_EQ(written.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(written.substr(written.size() - 8), "</html>\n");

  const RunResult toOutput = RunInProcess({"--html", "-", trace});
  EXPECT_EQ(toOutput.code, 0);
  EXPECT_EQ(toOutput.out, written);

  const RunResult unwritable =
      RunInProcess({"--html", kGolden + "/no-such-folder/page.html", trace});
  EXPECT_EQ(unwritable.code, 1);
  EXPECT_NE(unwritable.err.find("no-such-folder/page.html"), std::string::npos);
  EXPECT_EQ(unwritable.out, "");
}

}  // namespace
}  // namespace qxtrace
