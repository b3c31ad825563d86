/*
 * Runs the program's parsing and reporting as plain calls that collect output in strings, and
 * gives tests the file and comparison helpers they need around such a run.
 */
#include "support/run_in_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/options.h"
#include "app/run.h"

namespace qxtrace {

RunResult RunInProcess(const std::vector<std::string>& args, const ReadingHooks* hooks) {
  std::vector<const char*> argv{"qxtrace"};
  // The pointers lead into `args`, which must stay unchanged until parsing is done.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Options options;
  RunResult result;
  result.code =
      ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, result.out, result.err);
  // A negative code from parsing means the run goes on; zero or more is already the final exit
  // code.
  if (result.code < 0) result.code = RunReport(options, result.out, result.err, hooks);
  return result;
}

std::string TestTempPath(const std::string& name) {
  // There is a current test only while one runs, so this must not be called from static
  // initialisers.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string unique = std::string(test->test_suite_name()) + "." + test->name();
  // Names of parameterised tests contain slashes, which would otherwise point into folders that do
  // not exist.
  for (char& c : unique) {
    if (c == '/') c = '_';
  }
  return testing::TempDir() + "/" + unique + "." + name;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return std::string();
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // Starts up to 60 bytes early for context: a difference at byte 100 shows bytes 40 to 199.
  const std::size_t from = at > 60 ? at - 60 : 0;
  std::ostringstream text;
  text << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
       << actual.size() << ")\n--- expected from byte " << from << ":\n"
       << expected.substr(from, 160) << "\n--- actual:\n"
       << actual.substr(from, 160) << "\n";
  return text.str();
}

}  // namespace qxtrace
