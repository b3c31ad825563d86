// A file that grows while it is read (a host still tracing) is read up to
// the size it had when it was opened, on one thread and on several: the
// same report however it is read.
#include <gtest/gtest.h>

#include <fstream>

#include "app/read_input.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

TEST(GrowingFile, IsReadUpToTheSizeItHadWhenOpened) {
  const std::string trace =
      ReadFileBytes(std::string(QXTRACE_GOLDEN_DIR) + "/module_session.trace");
  std::string more;
  for (int i = 0; i < 2000; ++i) more += "\r\n(3012ab40): COMMIT: (5.000 MilliSeconds)";
  const std::string path = TestTempPath("growing.trace");
  WriteFileBytes(path, trace);
  const RunResult expected = RunInProcess({path, "--json", "-j", "1"});
  for (const char* threads : {"1", "2", "8"}) {
    for (const bool cut : {false, true}) {
      WriteFileBytes(path, trace);
      ReadingHooks hooks;
      // The host writes on between the size taken and the reading.
      hooks.afterSize = [&more](const std::string& name) {
        std::ofstream(name, std::ios::binary | std::ios::app) << more;
      };
      if (cut) hooks.cuts = {trace.size() / 2, trace.size() - 10};
      const RunResult result = RunInProcess({path, "--json", "-j", threads}, &hooks);
      EXPECT_EQ(result.code, 0) << result.err;
      EXPECT_EQ(FirstDifference(expected.out, result.out), "")
          << "-j " << threads << (cut ? ", cut" : "");
      EXPECT_EQ(ReadFileBytes(path).size(), trace.size() + more.size());
    }
  }
}

}  // namespace
}  // namespace qxtrace
