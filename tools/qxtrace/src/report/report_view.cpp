/*
 * Turns the model into a ReportView, the ranked and converted copy that the renderers read.
 * BuildReportView fills one section after another: it drops entries with no runs, calls or
 * requests, sorts by time or count with tie-breaks, and converts texts through the decoder. For
 * statements and connections it ranks pointers into the model and makes rows only for those kept,
 * so the model must stay unchanged while it runs. Full counts are stored beside the lists cut to
 * `top`, so a report can tell how much it leaves out.
 */
#include "report/report_view.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>

#include "format/prefix.h"
#include "report/figures.h"

namespace qxtrace {

namespace {

// The name of an input as a report shows it: nothing when there is one.
std::string FileName(const std::vector<std::string>& files, std::uint32_t file) {
  // An index past the end also gives an empty name instead of reading outside the list.
  if (files.size() < 2 || file >= files.size()) return std::string();
  return files[file];
}

}  // namespace

// The cut is made in the trace's bytes, so the note gives kept.length in bytes and not in
// characters. The three escaped bytes are the ellipsis U+2026 in UTF-8, added after the conversion
// because the decoder must not see them.
std::string ShownText(TextDecoder& decoder, const KeptText& kept) {
  std::string shown = decoder.ToUtf8(kept.text);
  if (kept.Cut()) shown += fmt::format("\xE2\x80\xA6 ({} bytes in all)", kept.length);
  return shown;
}

// Works in whole numbers, so nothing is rounded. The padding to three digits matters: 12007 gives
// "12.007", and 7 gives "0.007".
std::string FormatMillis(std::uint64_t micros) {
  return fmt::format("{}.{:03}", micros / 1000, micros % 1000);
}

ReportView BuildReportView(const Model& model, const std::vector<std::string>& files,
                           std::size_t top, TextDecoder& decoder, OpenRuns openRuns) {
  ReportView view;
  view.summary.input = model.Input();
  view.summary.requests = model.Requests();
  view.summary.errors = model.Errors();
  view.summary.totalMicros = model.TotalMicros();

  view.findings = BuildFindings(model, files, decoder);
  // Taken before the list is cut, so that it counts all findings.
  view.findingCount = view.findings.size();
  if (view.findings.size() > top) view.findings.resize(top);

  // Statements: by total time, then by count, then by fingerprint. Only
  // the first `top` are kept while choosing them, so that a report of
  // millions of statements needs no list of them all (memory may have run
  // out already, with the lookups given back as the only room).
  const auto ranksBefore = [](const StatementStats* a, const StatementStats* b) {
    // The larger total and the larger count come first, but the smaller fingerprint, so that equal
    // figures still have one fixed order.
    if (a->figures.totalMicros != b->figures.totalMicros)
      return a->figures.totalMicros > b->figures.totalMicros;
    if (a->figures.count != b->figures.count) return a->figures.count > b->figures.count;
    return a->fingerprint < b->fingerprint;
  };
  // A statement with open runs is ranked as a copy with those runs added.
  std::map<std::uint32_t, StatementStats> withOpenRuns;
  // The model is const and stays as it is: a statement is copied once, at its first open run, and
  // further open runs of it are added to the same copy. Two open runs of statement 5 give one
  // entry with both added.
  if (openRuns == OpenRuns::kCounted) {
    for (const Model::OpenRun& run : model.OpenRuns()) {
      auto at = withOpenRuns.find(run.statement);
      if (at == withOpenRuns.end())
        at = withOpenRuns.emplace(run.statement, model.Statements()[run.statement]).first;
      at->second.AddRun(run.figures);
    }
  }
  // The one way to read a statement below, so that counting and ranking see the same figures. The
  // return type is spelled out because a lambda would otherwise return a copy, and the pointers
  // taken from it would dangle. Entries of a std::map do not move, and none is added after this
  // point.
  const auto statementAt = [&](std::size_t id) -> const StatementStats& {
    if (!withOpenRuns.empty()) {
      const auto at = withOpenRuns.find(static_cast<std::uint32_t>(id));
      if (at != withOpenRuns.end()) return at->second;
    }
    return model.Statements()[id];
  };
  const std::size_t statementCount = model.Statements().size();
  std::size_t ranked = 0;
  for (std::size_t id = 0; id < statementCount; ++id)
    ranked += statementAt(id).figures.count > 0 ? 1 : 0;
  std::vector<const StatementStats*> statements;
  // Bounded by both numbers, so a very large `top` reserves no more than there are statements to
  // rank.
  statements.reserve(std::min(ranked, top));
  for (std::size_t id = 0; id < statementCount; ++id) {
    const StatementStats& stats = statementAt(id);
    // The test for a `top` of 0 is needed: no statement would be pushed, and the heap's front
    // would be read while it is empty.
    if (stats.figures.count == 0 || top == 0) continue;
    // With a `top` of 2 and totals 5, 9 and 7, the first two fill the heap with 5 at its front; 7
    // ranks before 5 and takes its place, and the sort below leaves 9, 7.
    if (statements.size() < top) {
      statements.push_back(&stats);
      std::push_heap(statements.begin(), statements.end(), ranksBefore);
    } else if (ranksBefore(&stats, statements.front())) {
      // The heap's front is the last of those kept.
      std::pop_heap(statements.begin(), statements.end(), ranksBefore);
      statements.back() = &stats;
      std::push_heap(statements.begin(), statements.end(), ranksBefore);
    }
  }
  // Sorts ascending by ranksBefore, which puts the best ranked first.
  std::sort_heap(statements.begin(), statements.end(), ranksBefore);
  view.statementCount = ranked;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const StatementStats& s = *statements[i];
    StatementView row;
    row.fingerprint = ShownText(decoder, s.fingerprint);
    row.identity = IdentityOf(s.fingerprint);
    row.example = ShownText(decoder, s.example);
    row.exampleFile = FileName(files, s.exampleFile);
    row.exampleLine = s.exampleLine;
    row.figures = s.figures;
    row.meanMicros = RoundedMean(s.figures.totalMicros, s.figures.count);
    row.meanExecutionMicros = RoundedMean(s.figures.totalMicros, s.figures.executions);
    row.p50Micros = s.durations.Percentile(50);
    row.p95Micros = s.durations.Percentile(95);
    row.p99Micros = s.durations.Percentile(99);
    view.statements.push_back(std::move(row));
  }

  // Commands: by total time, then count, then title.
  const std::vector<CommandStats>& commands = model.Commands();
  // The index in the list is the TitleId itself, so the list must not be reordered before the
  // title is looked up.
  for (std::size_t id = 0; id < commands.size(); ++id) {
    if (commands[id].count == 0) continue;
    CommandView row;
    row.title = std::string(TitleAt(static_cast<TitleId>(id)).name);
    row.count = commands[id].count;
    row.totalMicros = commands[id].totalMicros;
    row.maxMicros = commands[id].maxMicros;
    view.commands.push_back(std::move(row));
  }
  std::sort(view.commands.begin(), view.commands.end(),
            [](const CommandView& a, const CommandView& b) {
              if (a.totalMicros != b.totalMicros) return a.totalMicros > b.totalMicros;
              if (a.count != b.count) return a.count > b.count;
              return a.title < b.title;
            });

  // Errors: most frequent first, then by code, DBMS code and text.
  for (const ErrorGroup& group : model.ErrorGroups()) {
    ErrorView row;
    row.code = group.code;
    row.hasDbmsCode = group.hasDbmsCode;
    row.dbmsCode = group.dbmsCode;
    row.text = ShownText(decoder, group.text);
    row.count = group.count;
    row.lastFile = group.lastFile;
    row.lastLine = group.lastLine;
    row.lastFileName = FileName(files, group.lastFile);
    view.errors.push_back(std::move(row));
  }
  std::sort(view.errors.begin(), view.errors.end(), [](const ErrorView& a, const ErrorView& b) {
    if (a.count != b.count) return a.count > b.count;
    if (a.code != b.code) return a.code < b.code;
    // Errors without a DBMS code come before those with one. This is compared first because
    // dbmsCode means nothing when the flag is off.
    if (a.hasDbmsCode != b.hasDbmsCode) return !a.hasDbmsCode;
    if (a.dbmsCode != b.dbmsCode) return a.dbmsCode < b.dbmsCode;
    return a.text < b.text;
  });

  // Connections with a request of the selection: by total time, then
  // requests, then where they started.
  std::vector<const ConnectionStats*> connections;
  for (const ConnectionStats& connection : model.Connections()) {
    if (connection.requests > 0) connections.push_back(&connection);
  }
  std::sort(connections.begin(), connections.end(),
            [](const ConnectionStats* a, const ConnectionStats* b) {
              if (a->totalMicros != b->totalMicros) return a->totalMicros > b->totalMicros;
              if (a->requests != b->requests) return a->requests > b->requests;
              if (a->file != b->file) return a->file < b->file;
              return a->line < b->line;
            });
  // Both counts are of connections with a request, before the list is cut to `top`.
  view.summary.connections = connections.size();
  view.connectionCount = connections.size();
  for (std::size_t i = 0; i < connections.size() && i < top; ++i) {
    ConnectionView row;
    // The distance from the first element is the connection's index in the model, which holds
    // because the pointers point into that same array.
    row.id = static_cast<std::uint32_t>(connections[i] - model.Connections().data());
    row.address = AddressText(connections[i]->address);
    row.dbms = ShownText(decoder, connections[i]->dbms);
    row.file = FileName(files, connections[i]->file);
    row.line = connections[i]->line;
    row.requests = connections[i]->requests;
    row.totalMicros = connections[i]->totalMicros;
    view.connections.push_back(std::move(row));
  }

  // The model's own order and number of slow requests are taken over as they are. The two "none"
  // values must be tested before they are used as an index.
  for (const SlowRequest& slow : model.Slowest()) {
    SlowRequestView row;
    row.file = FileName(files, slow.file);
    row.line = slow.line;
    row.address = slow.connection == kNoConnection
                      ? std::string()
                      : AddressText(model.Connections()[slow.connection].address);
    row.title = std::string(TitleAt(slow.title).name);
    row.micros = slow.micros;
    if (slow.statement != kNoStatement) {
      row.hasStatement = true;
      row.statement = ShownText(decoder, model.Statements()[slow.statement].fingerprint);
    }
    view.slowest.push_back(std::move(row));
  }

  const LatencyBuckets& latencies = model.Latencies();
  int first = -1;
  int last = -1;
  // Finds the first and last bucket in use. Empty ones between them stay, so the scale has no
  // gaps: counts 0, 3, 0, 5, 0 give the rows 3, 0, 5, with timedRequests 8 and largestBucket 5.
  for (int i = 0; i < LatencyBuckets::kBuckets; ++i) {
    if (latencies.CountOf(i) == 0) continue;
    if (first < 0) first = i;
    last = i;
  }
  // Without the test of `first`, a model with no timed request would run the loop once, with
  // bucket -1.
  for (int i = first; first >= 0 && i <= last; ++i) {
    view.histogram.push_back({LatencyBuckets::UpperBound(i), latencies.CountOf(i)});
    view.timedRequests += latencies.CountOf(i);
    view.largestBucket = std::max(view.largestBucket, latencies.CountOf(i));
  }
  return view;
}

}  // namespace qxtrace
