// qxtrace: the report of a trace of the module.
#include <cstdio>
#include <string>

#include "app/options.h"
#include "app/run.h"
#include "app/standard_output.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // The report is UTF-8 with LF line ends on every system.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  qxtrace::Options options;
  std::string out;
  std::string err;
  int code = qxtrace::ParseCommandLine(argc, argv, options, out, err);
  if (code < 0) code = qxtrace::RunReport(options, out, err);
  std::string complaint;
  if (!qxtrace::WriteStandardOutput(out, complaint)) {
    err += complaint;
    if (code == 0) code = 1;
  }
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
