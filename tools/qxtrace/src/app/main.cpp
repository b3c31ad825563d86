// qxtrace: the report of a trace of the module.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run.h"
#include "app/standard_output.h"
#include "parallel/memory_running_out.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include "input/file_names.h"
#endif

int main(int argc, char** argv) {
  qxtrace::PrepareForMemoryRunningOut();
#ifdef _WIN32
  // The report is UTF-8 with LF line ends on every system.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
#ifdef _WIN32
  // The command line as the system holds it, in UTF-16: the ANSI one that
  // main gets spells only what its code page can, so a name outside it
  // would name no file, and names that differ only there would be one.
  std::vector<std::string> arguments;
  int wideCount = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount)) {
    for (int i = 0; i < wideCount; ++i) arguments.push_back(qxtrace::Utf8Of(wide[i]));
    LocalFree(wide);
  }
  std::vector<char*> utf8;
  for (std::string& argument : arguments) utf8.push_back(&argument[0]);
  utf8.push_back(nullptr);
  if (!arguments.empty()) {
    argc = wideCount;
    argv = utf8.data();
  }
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
  // Nothing to write cannot fail (and --follow has said why it stopped
  // writing, if it did).
  if (!out.empty() && !qxtrace::WriteStandardOutput(out, complaint)) {
    err += complaint;
    if (code == 0) code = 1;
  }
  qxtrace::WriteStandardError(err);
  return code;
}
