#include "report/html_report.h"

#include <fmt/format.h>

#include "report/figures.h"
#include "report/html_assets.h"
#include "report/html_charts.h"
#include "report/html_table.h"
#include "report/html_text.h"

namespace qxtrace {

namespace {

std::string Where(const std::string& file, std::uint64_t line) {
  return file.empty() ? fmt::format("{}", line) : fmt::format("{}:{}", file, line);
}

HtmlCell ShareCell(std::uint64_t part, std::uint64_t whole) {
  HtmlCell cell = HtmlContentCell(ShareOf(part, whole) + ShareBar(part, whole));
  cell.numeric = true;
  cell.value = fmt::format("{}", part);
  return cell;
}

std::string Of(std::size_t shown, std::size_t all, const char* thing, const char* things) {
  return shown == all ? CountOf(all, thing, things)
                      : fmt::format("The top {} of {}", GroupedDigits(fmt::format("{}", shown)), CountOf(all, thing, things));
}

void SectionStart(std::string& out, const char* id, const std::string& title, const std::string& note) {
  out += fmt::format("<section id=\"{}\">\n<h2>", id);
  AppendEscaped(out, title);
  out += "</h2>\n";
  if (!note.empty()) {
    out += "<p class=\"note\">";
    AppendEscaped(out, note);
    out += "</p>\n";
  }
}

void Figure(std::string& out, const std::string& caption, const std::string& chart) {
  out += "<figure>\n<figcaption>";
  AppendEscaped(out, caption);
  out += "</figcaption>\n";
  out += chart;
  out += "</figure>\n";
}

const char kNone[] = "<p class=\"none\">none</p>\n";

void RenderHeader(const ReportView& view, const PageContext& context, std::string& out) {
  const SummaryView& s = view.summary;
  out += "<header>\n<p class=\"kicker\">qxtrace \xC2\xB7 where the time of a trace went</p>\n<h1>";
  if (context.files.size() == 1) {
    AppendEscaped(out, context.files[0] == "-" ? std::string("standard input") : context.files[0]);
  } else {
    out += fmt::format("{} traces", context.files.size());
  }
  out += "</h1>\n";
  out += fmt::format(
      "<p class=\"lede\"><b>{}</b> {} on <b>{}</b> {} took <b>{} ms</b> of driver time; "
      "<b>{}</b> {}.</p>\n",
      GroupedDigits(fmt::format("{}", s.requests)), s.requests == 1 ? "request" : "requests",
      GroupedDigits(fmt::format("{}", s.connections)), s.connections == 1 ? "connection" : "connections",
      GroupedDigits(FormatMillis(s.totalMicros)), GroupedDigits(fmt::format("{}", s.errors)),
      s.errors == 1 ? "error" : "errors");
  if (context.files.size() > 1) {
    out += "<ul class=\"inputs\">";
    for (const std::string& file : context.files) out += "<li><code>" + Escaped(file) + "</code></li>";
    out += "</ul>\n";
  }
  if (!context.filters.empty()) {
    out += "<p class=\"filters\">Only the selected requests: <code>" + Escaped(context.filters) + "</code></p>\n";
  }
  out += "</header>\n<nav class=\"sections\" aria-label=\"Sections\"><a href=\"#summary\">Summary</a>"
         "<a href=\"#statements\">Statements</a><a href=\"#commands\">Commands</a><a href=\"#errors\">Errors</a>"
         "<a href=\"#connections\">Connections</a><a href=\"#slowest\">Slowest requests</a>"
         "<a href=\"#distribution\">Distribution</a></nav>\n";
}

void RenderSummary(const ReportView& view, const TimelineView& timeline, std::string& out) {
  const SummaryView& s = view.summary;
  SectionStart(out, "summary", "Summary", "");
  struct Tile {
    const char* key;
    const char* label;
    std::string value;
    std::uint64_t raw;
    bool quiet;  // of the input rather than of its requests
    bool warns;  // a sign of damage when not zero
  };
  const std::vector<Tile> tiles = {
      {"requests", "Requests", fmt::format("{}", s.requests), s.requests, false, false},
      {"total_ms", "Driver time (ms)", FormatMillis(s.totalMicros), s.totalMicros, false, false},
      {"connections", "Connections", fmt::format("{}", s.connections), s.connections, false, false},
      {"statements", "Statements", fmt::format("{}", view.statementCount), view.statementCount, false, false},
      {"errors", "Errors", fmt::format("{}", s.errors), s.errors, false, false},
      {"files", "Files", fmt::format("{}", s.input.files), s.input.files, true, false},
      {"lines", "Lines", fmt::format("{}", s.input.lines), s.input.lines, true, false},
      {"unparsed_lines", "Unparsed lines", fmt::format("{}", s.input.unparsedLines), s.input.unparsedLines, true, true},
      {"unattributed_timings", "Unattributed timings", fmt::format("{}", s.input.unattributedTimings),
       s.input.unattributedTimings, true, true},
      {"unattributed_ms", "Unattributed time (ms)", FormatMillis(s.input.unattributedMicros), s.input.unattributedMicros, true,
       true},
      {"invalid_bytes", "Invalid bytes", fmt::format("{}", s.input.invalidBytes), s.input.invalidBytes, true, true},
  };
  out += "<dl class=\"tiles\">\n";
  for (const Tile& tile : tiles) {
    const char* kind = tile.warns && tile.raw > 0 ? " class=\"warn\"" : tile.quiet ? " class=\"quiet\"" : "";
    out += fmt::format("<div data-key=\"{}\"{}><dt>{}</dt><dd data-v=\"{}\">{}</dd></div>\n", tile.key, kind, tile.label,
                       tile.raw, GroupedDigits(tile.value));
  }
  out += "</dl>\n";
  if (!timeline.slices.empty()) {
    out += "<h3>Requests and driver time along the input</h3>\n";
    out += fmt::format(
        "<p class=\"note\">The trace has no clock: its {} are cut into {} of {} each, "
        "and each request counts where its line starts.</p>\n",
        FormatBytes(timeline.endByte), CountOf(timeline.slices.size(), "even slice", "even slices"),
        FormatBytes(timeline.sliceBytes));
    Figure(out, "Requests, driver time and errors in each slice, from the input's start to its end", CourseChart(timeline));
  }
  out += "</section>\n";
}

void RenderStatements(const ReportView& view, std::string& out) {
  SectionStart(out, "statements", "Profile: statements by response time",
               Of(view.statements.size(), view.statementCount, "statement", "statements") +
                   " by total time; times in ms. A statement is its text with the literals taken out; "
                   "a run lasts from its text to the next one of its connection.");
  if (view.statements.empty()) {
    out += kNone;
    out += "</section>\n";
    return;
  }
  Figure(out, "Total time of each statement", TopStatementsChart(view));
  HtmlTable table("statements-table", "Statements by response time");
  for (const char* heading : {"Rank", "Response time", "%", "Runs", "Execs", "R/Run", "R/Exec", "p50", "p95", "p99",
                              "Max", "Rows", "Affected", "Errors"}) {
    table.AddColumn(heading, true);
  }
  for (std::size_t i = 0; i < view.statements.size(); ++i) {
    const StatementView& s = view.statements[i];
    std::string text = FoldedCode(s.fingerprint, fmt::format("<span class=\"rank\">{}.</span> ", i + 1));
    // A <pre> drops a line break that follows its start tag: one of its own
    // goes there, so a text that starts with one keeps it.
    text += fmt::format("<details class=\"example\"><summary>Example \xC2\xB7 line {} \xC2\xB7 {} ms</summary><pre>\n",
                        Escaped(Where(s.exampleFile, s.exampleLine)), FormatMillis(s.figures.maxMicros));
    AppendEscaped(text, s.example);
    text += "</pre></details>";
    table.AddRow({CountCell(static_cast<std::int64_t>(i + 1)), MillisCell(s.figures.totalMicros),
                  ShareCell(s.figures.totalMicros, view.summary.totalMicros), CountCell(static_cast<std::int64_t>(s.figures.count)),
                  CountCell(static_cast<std::int64_t>(s.figures.executions)), MillisCell(s.meanMicros),
                  MillisCell(s.meanExecutionMicros), MillisCell(s.p50Micros), MillisCell(s.p95Micros), MillisCell(s.p99Micros),
                  MillisCell(s.figures.maxMicros), CountCell(static_cast<std::int64_t>(s.figures.rows)), CountCell(s.figures.affected),
                  CountCell(static_cast<std::int64_t>(s.figures.errors))},
                 text);
  }
  out += table.Render();
  out += "</section>\n";
}

void RenderCommands(const ReportView& view, std::string& out) {
  SectionStart(out, "commands", "Commands", "Every request by its title; times in ms.");
  if (view.commands.empty()) {
    out += kNone;
  } else {
    HtmlTable table("commands-table", "Commands");
    table.AddColumn("Title", false);
    for (const char* heading : {"Calls", "Response time", "%", "Max"}) table.AddColumn(heading, true);
    for (const CommandView& c : view.commands) {
      table.AddRow({TextCell(c.title), CountCell(static_cast<std::int64_t>(c.count)), MillisCell(c.totalMicros),
                    ShareCell(c.totalMicros, view.summary.totalMicros), MillisCell(c.maxMicros)});
    }
    out += table.Render();
  }
  out += "</section>\n";
}

void RenderErrors(const ReportView& view, std::string& out) {
  SectionStart(out, "errors", "Errors",
               "By return code, DBMS code and text (its blanks collapsed); return code 100, the end of the rows, "
               "is not one.");
  if (view.errors.empty()) {
    out += kNone;
  } else {
    HtmlTable table("errors-table", "Errors");
    for (const char* heading : {"Count", "Code", "DBMS code"}) table.AddColumn(heading, true);
    table.AddColumn("Text", false);
    for (const ErrorView& e : view.errors) {
      table.AddRow({CountCell(static_cast<std::int64_t>(e.count)), CountCell(e.code),
                    e.hasDbmsCode ? CountCell(e.dbmsCode) : HtmlContentCell("-"),
                    HtmlContentCell(FoldedCode(e.text), "text")});
    }
    out += table.Render();
  }
  out += "</section>\n";
}

void RenderConnections(const ReportView& view, const TimelineView& timeline, std::string& out) {
  SectionStart(out, "connections", "Connections by response time",
               Of(view.connections.size(), view.connectionCount, "connection", "connections") + "; times in ms.");
  if (view.connections.empty()) {
    out += kNone;
    out += "</section>\n";
    return;
  }
  if (!timeline.lanes.empty()) {
    Figure(out, "Each connection's requests along the input, in the order they started (the darker, the more)",
           LanesChart(timeline));
  }
  HtmlTable table("connections-table", "Connections");
  table.AddColumn("Address", false);
  table.AddColumn("DBMS", false);
  for (const char* heading : {"Requests", "Response time", "From line"}) table.AddColumn(heading, true);
  for (const ConnectionView& c : view.connections) {
    HtmlCell from = HtmlContentCell(Escaped(Where(c.file, c.line)));
    from.value = fmt::format("{}", c.line);
    table.AddRow({HtmlContentCell("<code>" + Escaped(c.address) + "</code>"), TextCell(c.dbms),
                  CountCell(static_cast<std::int64_t>(c.requests)), MillisCell(c.totalMicros), from});
  }
  out += table.Render();
  out += "</section>\n";
}

void RenderSlowest(const ReportView& view, std::string& out) {
  SectionStart(out, "slowest", "Slowest individual requests",
               CountOf(view.slowest.size(), "request", "requests") + "; times in ms.");
  if (view.slowest.empty()) {
    out += kNone;
  } else {
    HtmlTable table("slowest-table", "Slowest individual requests");
    for (const char* heading : {"Rank", "Time", "Line"}) table.AddColumn(heading, true);
    for (const char* heading : {"Address", "Title", "Statement"}) table.AddColumn(heading, false);
    for (std::size_t i = 0; i < view.slowest.size(); ++i) {
      const SlowRequestView& r = view.slowest[i];
      HtmlCell line = HtmlContentCell(Escaped(Where(r.file, r.line)));
      line.value = fmt::format("{}", r.line);
      table.AddRow({CountCell(static_cast<std::int64_t>(i + 1)), MillisCell(r.micros), line,
                    HtmlContentCell("<code>" + Escaped(r.address) + "</code>"), TextCell(r.title),
                    r.hasStatement ? HtmlContentCell(FoldedCode(r.statement), "text") : HtmlContentCell("-")});
    }
    out += table.Render();
  }
  out += "</section>\n";
}

void RenderDistribution(const ReportView& view, std::string& out) {
  SectionStart(out, "distribution", "Response time distribution",
               "Every timed request, in buckets of 1, 2 and 5 times a power of ten.");
  if (view.histogram.empty()) {
    out += kNone;
  } else {
    std::uint64_t timed = 0;
    for (const LatencyView& bucket : view.histogram) timed += bucket.count;
    Figure(out, "Timed requests by response time", LatencyChart(view));
    HtmlTable table("histogram-table", "Response time distribution");
    for (const char* heading : {"Up to ms", "Count", "%"}) table.AddColumn(heading, true);
    for (const LatencyView& bucket : view.histogram) {
      table.AddRow({MillisCell(bucket.upperMicros), CountCell(static_cast<std::int64_t>(bucket.count)),
                    ShareCell(bucket.count, timed)});
    }
    out += "<details class=\"example\"><summary>The buckets as a table</summary>\n";
    out += table.Render();
    out += "</details>\n";
  }
  out += "</section>\n";
}

}  // namespace

std::string PageStart(const std::string& title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src '";
  out += kPageStyleHash;
  out += "'; script-src '";
  out += kPageScriptHash;
  out += "'; img-src 'none'; base-uri 'none'; form-action 'none'\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"color-scheme\" content=\"light dark\">\n<title>";
  AppendEscaped(out, title);
  out += "</title>\n<style>";
  out += kPageStyle;
  out += "</style>\n</head>\n<body>\n<div class=\"page\">\n";
  return out;
}

std::string PageEnd() {
  std::string out = "</div>\n<script>";
  out += kPageScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

std::string RenderHtml(const ReportView& view, const TimelineView& timeline, const PageContext& context) {
  std::string title = "qxtrace: ";
  for (std::size_t i = 0; i < context.files.size(); ++i) {
    if (i > 0) title += ", ";
    title += context.files[i] == "-" ? std::string("standard input") : context.files[i];
  }
  std::string out = PageStart(title);
  RenderHeader(view, context, out);
  RenderSummary(view, timeline, out);
  RenderStatements(view, out);
  RenderCommands(view, out);
  RenderErrors(view, out);
  RenderConnections(view, timeline, out);
  RenderSlowest(view, out);
  RenderDistribution(view, out);
  out += "<footer>Made by qxtrace. Times are the driver's, as the trace gives them; percentiles come from "
         "log-scaled buckets, within 1% of the exact value.</footer>\n";
  out += PageEnd();
  return out;
}

}  // namespace qxtrace
