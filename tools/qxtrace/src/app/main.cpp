// qxtrace: the report of a trace of the module.
#include <cstdio>
#include <new>
#include <string>

#include "app/options.h"
#include "app/run.h"
#include "app/standard_output.h"
#include "parallel/memory_running_out.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
  qxtrace::PrepareForMemoryRunningOut();
#ifdef _WIN32
  // The report is UTF-8 with LF line ends on every system.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  qxtrace::Options options;
  std::string out;
  std::string err;
  int code = qxtrace::ParseCommandLine(argc, argv, options, out, err);
  try {
    if (code < 0) code = qxtrace::RunReport(options, out, err);
  } catch (const std::bad_alloc&) {
    // Reading stops when memory runs out and the report covers what was
    // read; this is memory running out even for that report.
    err += "qxtrace: memory ran out while writing the report\n";
    code = 1;
  }
  std::string complaint;
  if (!qxtrace::WriteStandardOutput(out, complaint)) {
    err += complaint;
    if (code == 0) code = 1;
  }
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
