// Nothing from outside reaches a reader as it is: a trace whose texts hold
// escape sequences, C1 controls and bidirectional overrides, read under a
// file name that holds them too, through every report and message.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "input/utf8.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// A title set, the screen cleared (by ESC and by the 8-bit CSI), the text
// turned right to left.
const std::string kHostile =
    "\x1B]0;owned\x07\x1B[2J\xC2\x9B"
    "2J\xE2\x80\xAE\xE2\x81\xA6";

const std::string kTrace = "(3012ab40): CONNECT TO EVIL" + kHostile +
                           ": (0.100 MilliSeconds)\r\n"
                           "(3012ab40): PREPARE:\r\n"
                           "(3012ab40): SELECT '" +
                           kHostile + "' FROM T" + kHostile +
                           "\xC2\x85 WHERE X = 1 (0.200 MilliSeconds)\r\n"
                           "(3012ab40): FETCH NEXT: (0.300 MilliSeconds)\r\n"
                           "(3012ab40): \r\n"
                           " Error -1 (rc 1002) : no table " +
                           kHostile +
                           "\r\n"
                           "(3012ab40): SHUTDOWN DATABASE INTERFACE: (0.010 MilliSeconds)\r\n";

// Returns where `text` first holds what must not reach a reader (invalid
// UTF-8, a control character other than LF, and TAB where `tabs`, a C1
// control, a bidirectional formatting character, a line or paragraph
// separator), or "" when it holds none.
std::string FirstUnsafe(const std::string& text, bool tabs) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = ReadUtf8(text, at);
    const char32_t u = c.codePoint;
    const bool control =
        (u < 0x20 && u != '\n' && !(tabs && u == '\t')) || (u >= 0x7F && u <= 0x9F);
    const bool format = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x2028 && u <= 0x202E) ||
                        (u >= 0x2066 && u <= 0x2069);
    if (!c.valid || control || format) {
      return "U+" + std::to_string(static_cast<unsigned>(u)) + " at byte " + std::to_string(at) +
             " of:\n" + text.substr(at > 80 ? at - 80 : 0, 160);
    }
    at += c.length;
  }
  return "";
}

class SafeOutput : public testing::Test {
 protected:
  void SetUp() override {
    trace_ = TestTempPath("evil" + kHostile + ".trace");
    WriteFileBytes(trace_, kTrace);
  }
  std::string trace_;
};

TEST_F(SafeOutput, ReportsAndMessagesHoldNothingATerminalRuns) {
  const std::string missing = TestTempPath("missing" + kHostile + ".trace");
  const std::string noFolder = TestTempPath("no-folder" + kHostile) + "/x";
  struct Case {
    std::vector<std::string> args;
    std::string named;  // what the output must still name
  };
  const std::vector<Case> cases = {
      // Two inputs, so that the report names the file of each line.
      {{"--encoding", "utf-8", trace_, trace_}, "no table"},
      {{"--encoding", "cp1252", trace_}, "no table"},
      {{"diff", "--encoding", "utf-8", trace_, trace_}, "owned"},
      {{trace_, missing}, "missing"},
      {{"diff", trace_, missing}, "missing"},
      {{"--connection", kHostile, trace_}, "--connection"},
      {{"--command", kHostile, trace_}, "--command"},
      {{"--" + kHostile, trace_}, "owned"},
      {{"--html", noFolder, trace_}, "no-folder"},
      {{"--jsonl", noFolder, trace_}, "no-folder"},
  };
  for (const Case& c : cases) {
    const RunResult result = RunInProcess(c.args);
    const std::string all = result.out + result.err;
    EXPECT_EQ(FirstUnsafe(result.out, true), "") << c.args[0];
    EXPECT_EQ(FirstUnsafe(result.err, false), "") << c.args[0];
    EXPECT_NE(all.find(c.named), std::string::npos) << c.args[0] << ":\n" << all;
  }
}

TEST_F(SafeOutput, ThePageShowsNoneAndKeepsItsOrder) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--encoding", "utf-8", "--html", "-", trace_, trace_},
        std::vector<std::string>{"diff", "--encoding", "utf-8", "--html", "-", trace_, trace_}}) {
    const RunResult page = RunInProcess(args);
    EXPECT_EQ(page.code, 0) << page.err;
    EXPECT_EQ(FirstUnsafe(page.out, true), "");
    EXPECT_NE(page.out.find("owned"), std::string::npos);
  }
}

// JSON keeps the texts as they are, with what a terminal would run escaped.
TEST_F(SafeOutput, JsonKeepsTheTextsEscaped) {
  const std::string lines = TestTempPath("lines.jsonl");
  const RunResult report =
      RunInProcess({"--encoding", "utf-8", "--json", "--jsonl", lines, trace_});
  const RunResult diff = RunInProcess({"diff", "--encoding", "utf-8", "--json", trace_, trace_});
  const std::string jsonLines = ReadFileBytes(lines);
  for (const std::string* json : {&report.out, &diff.out, &jsonLines})
    EXPECT_EQ(FirstUnsafe(*json, false), "");
  const nlohmann::json parsed = nlohmann::json::parse(report.out);
  EXPECT_EQ(parsed["errors"][0]["text"], "no table " + kHostile);
  EXPECT_EQ(parsed["connections"][0]["dbms"], "EVIL" + kHostile);
  EXPECT_EQ(nlohmann::json::parse(diff.out)["after"]["input"], trace_);
  const nlohmann::json line = nlohmann::json::parse(jsonLines.substr(0, jsonLines.find('\n')));
  EXPECT_EQ(line["file"], trace_);
}

}  // namespace
}  // namespace qxtrace
