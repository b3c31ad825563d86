// The sums the model keeps, each record with the two ways it grows beside
// its fields: Add, as the events of one reading come, and Merge, as the
// model of the input that follows is added. A figure added to a record is
// added to both, and the models of pieces of a file still add up to the
// model of the whole.
#pragma once

#include <cstdint>

#include "format/titles.h"
#include "model/facts.h"
#include "model/kept_text.h"
#include "model/log_histogram.h"
#include "model/saturating.h"
#include "model/wide_sum.h"

namespace qxtrace {

struct InputCounters {
  std::uint64_t files = 0;
  std::uint64_t lines = 0;
  std::uint64_t unparsedLines = 0;
  std::uint64_t unattributedTimings = 0;
  std::uint64_t unattributedMicros = 0;
  std::uint64_t invalidBytes = 0;

  void Merge(const InputCounters& later) {
    files += later.files;
    lines += later.lines;
    unparsedLines += later.unparsedLines;
    unattributedTimings += later.unattributedTimings;
    AddSaturating(unattributedMicros, later.unattributedMicros);
    invalidBytes += later.invalidBytes;
  }
};

// What the requests that acted on one statement run added up to.
struct RunFigures {
  std::uint64_t micros = 0;
  std::uint64_t executes = 0;  // its execute requests
  std::uint64_t rows = 0;
  WideSum affected;  // exact: counts of both signs meet
  std::uint64_t errors = 0;
  std::uint64_t fetchMicros = 0;  // of its fetches that returned a row
  // A fetch that did not fail came before its first execute: its prepare
  // ran the query, and each execute after that runs it once more.
  bool ranByItsPrepare = false;

  void Add(const RequestFacts& request) {
    AddSaturating(micros, request.micros);
    rows += request.rows;
    if (request.rows > 0) AddSaturating(fetchMicros, request.micros);
    const std::uint16_t flags = TitleAt(request.title).flags;
    if ((flags & kFetch) && request.error == nullptr && executes == 0) ranByItsPrepare = true;
    if (flags & kExecute) ++executes;
    affected.Add(request.affected);
    if (request.error != nullptr) ++errors;
  }
  void Merge(const RunFigures& later) {
    AddSaturating(micros, later.micros);
    if (executes == 0 && later.ranByItsPrepare) ranByItsPrepare = true;
    executes += later.executes;
    rows += later.rows;
    affected.Add(later.affected);
    errors += later.errors;
    AddSaturating(fetchMicros, later.fetchMicros);
  }
};

// What the runs of one statement added up to: the figures a report shows
// of it as they are.
struct StatementFigures {
  std::uint64_t count = 0;       // runs
  std::uint64_t executions = 0;  // the times its runs ran it: see AddRun
  std::uint64_t totalMicros = 0;
  std::uint64_t maxMicros = 0;
  std::uint64_t rows = 0;
  WideSum affected;  // exact; a report narrows it where it writes it
  std::uint64_t errors = 0;

  void AddRun(const RunFigures& run) {
    ++count;
    // A run is its text executed at least once: a query's prepare runs it,
    // which its fetches before any execute show.
    executions += run.executes + (run.executes == 0 || run.ranByItsPrepare ? 1 : 0);
    AddSaturating(totalMicros, run.micros);
    if (run.micros > maxMicros) maxMicros = run.micros;
    rows += run.rows;
    affected.Add(run.affected);
    errors += run.errors;
  }
  void Merge(const StatementFigures& later) {
    count += later.count;
    executions += later.executions;
    AddSaturating(totalMicros, later.totalMicros);
    if (later.maxMicros > maxMicros) maxMicros = later.maxMicros;
    rows += later.rows;
    affected.Add(later.affected);
    errors += later.errors;
  }
};

struct StatementStats {
  KeptText fingerprint;
  std::uint64_t fingerprintHash = 0;  // XXH3, 64 bits, of the whole fingerprint
  KeptText example;                   // the text of the slowest run, with its bind values
  std::uint64_t exampleMicros = 0;
  std::uint32_t exampleFile = 0;
  std::uint64_t exampleLine = 0;
  StatementFigures figures;
  LogHistogram durations;

  // The slowest run is the example; the first in the input of equal ones.
  bool TakesExample(std::uint64_t micros, std::uint32_t file, std::uint64_t line) const {
    if (figures.count == 0 || micros != exampleMicros)
      return figures.count == 0 || micros > exampleMicros;
    return file < exampleFile || (file == exampleFile && line < exampleLine);
  }
  // Adds a run, whose example was offered first (TakesExample).
  void AddRun(const RunFigures& run) {
    figures.AddRun(run);
    durations.Add(run.micros);
  }
  void Merge(const StatementStats& later) {
    if (later.figures.count == 0) return;
    if (TakesExample(later.exampleMicros, later.exampleFile, later.exampleLine)) {
      example = later.example;
      exampleMicros = later.exampleMicros;
      exampleFile = later.exampleFile;
      exampleLine = later.exampleLine;
    }
    figures.Merge(later.figures);
    durations.Merge(later.durations);
  }
};

struct CommandStats {
  std::uint64_t count = 0;
  std::uint64_t totalMicros = 0;
  std::uint64_t maxMicros = 0;

  void Add(std::uint64_t micros) {
    ++count;
    AddSaturating(totalMicros, micros);
    if (micros > maxMicros) maxMicros = micros;
  }
  void Merge(const CommandStats& later) {
    count += later.count;
    AddSaturating(totalMicros, later.totalMicros);
    if (later.maxMicros > maxMicros) maxMicros = later.maxMicros;
  }
};

struct ErrorGroup {
  std::int64_t code = 0;
  bool hasDbmsCode = false;
  std::int64_t dbmsCode = 0;
  KeptText text;  // blanks collapsed: the group's errors share it
  std::uint64_t count = 0;
  std::uint32_t file = 0;  // where that first error stands
  std::uint64_t line = 0;
  // Of the findings: the time of its failing requests, the statement most
  // of them acted on (kNoStatement: none), where the newest stands.
  std::uint64_t failingMicros = 0;
  std::uint32_t statement = kNoStatement;
  std::uint32_t lastFile = 0;
  std::uint64_t lastLine = 0;
};

struct ConnectionStats {
  std::uint64_t address = 0;
  KeptText dbms;
  std::uint32_t file = 0;
  std::uint64_t line = 0;
  std::uint64_t requests = 0;
  std::uint64_t totalMicros = 0;

  void AddRequest(std::uint64_t micros) {
    ++requests;
    AddSaturating(totalMicros, micros);
  }
  // Adds what a later piece's requests did on the same connection.
  void Merge(const ConnectionStats& later) {
    requests += later.requests;
    AddSaturating(totalMicros, later.totalMicros);
  }
};

}  // namespace qxtrace
