// What the parser keeps of the latest line (its prefix, its title, its
// connection) only saves work: a parser told before every line to forget
// it reads every fixture and every generated input to the same model, as a
// piece's parser starts without it. The common lines' shortcut and the
// repeated title's are held to the general path this way.
#include <gtest/gtest.h>

#include <random>

#include "input/line_reader.h"
#include "model/model.h"
#include "parse/trace_parser.h"
#include "report/json_report.h"
#include "report/report_view.h"
#include "support/generated_trace.h"
#include "support/golden_cases.h"
#include "support/memory_source.h"
#include "support/run_in_process.h"

namespace qxtrace {
namespace {

// The JSON report of `bytes`, every list in full.
std::string Report(const std::string& bytes, bool forgetEachLine) {
  MemorySource source(bytes, bytes.size() + 1);
  LineReader reader(source);
  Model model(Selection(), 1000);
  TraceParser parser(model, 0);
  Line line;
  while (reader.Next(line)) {
    if (forgetEachLine) parser.ForgetLatestLine();
    parser.Feed(line);
  }
  parser.Finish();
  TextDecoder decoder(CodePage::kCp1252);
  return RenderJson(BuildReportView(model, {"in"}, 1000, decoder));
}

void ExpectSameReport(const std::string& bytes, const std::string& what) {
  ASSERT_EQ(FirstDifference(Report(bytes, true), Report(bytes, false)), "") << what;
}

// Lines of one connection after one another, at each edge of what the
// shortcuts may take: what a general read of the line would do otherwise.
TEST(LatestLine, ForgettingItChangesNoLineAtTheShortcutsEdges) {
  const std::string a = "\r\n(3012ab40): ";
  const std::string b = "\r\n(3012af40): ";
  const std::string ms = " (0.010 MilliSeconds)";
  const std::string fetch = a + "FETCH NEXT:" + ms;
  const std::string banner =
      "\r\n/*---------------------------------------------------*/"
      "\r\n/*                 QX Virtual Machine  9.0.3         */"
      "\r\n/*---------------------------------------------------*/";
  const std::string cases[] = {
      // The request is still open: the line reopens it.
      a + "FETCH NEXT:" + fetch + a + "\tID=1" + fetch,
      a + "PREPARE:" + a + "PREPARE:" + ms + fetch,
      // The connection ends after its shutdown.
      fetch + a + "SHUTDOWN DATABASE INTERFACE:" + ms + a + "SHUTDOWN DATABASE INTERFACE:" + ms +
          a + "\tID=1" + fetch,
      // A text is awaited, or still grows.
      a + "PREPARE:" + a + "\tSELECT 1" + ms + fetch,
      a + "COMPILE:" + a + "\tX" + fetch + a + "\tID=2",
      a + "PREPARE:" + a + "SELECT 1" + "\r\nFROM T" + fetch + a + "\tID=1",
      // A connect's details follow.
      a + "CONNECT TO TRACE SAMPLE:" + ms + a + "\tID=1" + fetch + fetch,
      // Rows that end in a piece.
      fetch + a + "\tID=1" + ms + a + "\tV=1" + ms + " LENGTH=5" + a + "\tN=(DBI_FETCH)" + fetch,
      // A banner or another connection between.
      fetch + banner + fetch + b + "FETCH NEXT:" + ms + fetch + a + "\tID=3",
      // Titles with more after the colon, or blanks.
      fetch + a + "FETCH NEXT: x" + ms + a + "FETCH NEXT:  " + ms + a + "FETCH NEXT:" + ms + " " +
          fetch,
      // A label of a silent request, an empty line, an error after a fetch.
      fetch + a + "(DBI_BIND_FOR_INPUT_PARMS)" + ms + fetch + a + "\r\n Error 100 " + fetch,
      // The input ends inside a fetch's line.
      fetch + fetch.substr(0, fetch.size() - 5),
  };
  for (const std::string& bytes : cases) ExpectSameReport(bytes, bytes);
}

TEST(LatestLine, ForgettingItChangesNoFixture) {
  for (const GoldenCase& golden : LoadGoldenCases())
    ExpectSameReport(ReadFileBytes(golden.Trace()), golden.name);
}

TEST(LatestLine, ForgettingItChangesNoGeneratedInput) {
  std::mt19937 random(2406);
  for (int round = 0; round < 300; ++round) {
    ExpectSameReport(Generate(random, 1 + random() % 300),
                     "pieces, round " + std::to_string(round));
    ExpectSameReport(GenerateLines(random, 1 + random() % 200),
                     "lines, round " + std::to_string(round));
  }
  for (unsigned seed = 1; seed <= 5; ++seed)
    ExpectSameReport(BusyTrace(seed, 200000), "busy trace " + std::to_string(seed));
}

}  // namespace
}  // namespace qxtrace
