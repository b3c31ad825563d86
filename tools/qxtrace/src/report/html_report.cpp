/*
 * Builds the whole report page as one string, from top to bottom. RenderHtml opens it with
 * PageStart, lets one function after another append its section to the same `out`, and closes it
 * with PageEnd. SectionStart leaves its section open, and the function that called it writes the
 * end, so each section is complete before the next begins. Titles, captions and texts of the trace
 * are escaped as they are appended, while charts and tables arrive as finished markup.
 */
#include "report/html_report.h"

#include <fmt/format.h>

#include <algorithm>

#include "report/figures.h"
#include "report/html_assets.h"
#include "report/html_charts.h"
#include "report/html_columns.h"
#include "report/html_table.h"
#include "report/html_text.h"
#include "report/report_columns.h"

namespace qxtrace {

namespace {

// Tells the reader when a list was cut: 20 of 300 reads "The top 20 of 300 statements", while 12
// of 12 is just "12 statements".
std::string Of(std::size_t shown, std::size_t all, const char* thing, const char* things) {
  return shown == all ? CountOf(all, thing, things)
                      : fmt::format("The top {} of {}", GroupedDigits(fmt::format("{}", shown)),
                                    CountOf(all, thing, things));
}

// The caller must write the closing tag, also where it returns early for an empty list. The id is
// written as it stands and is the target of a link in RenderHeader, so the two have to change
// together.
void SectionStart(std::string& out, const char* id, const std::string& title,
                  const std::string& note) {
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
  // The chart is markup already; escaping it like the caption would show its source instead of the
  // drawing.
  out += chart;
  out += "</figure>\n";
}

const char kNone[] = "<p class=\"none\">none</p>\n";

// A section that is its note and its table, named as the section.
template <typename Row>
void RenderTableSection(const char* id, const char* title, const std::string& note,
                        const ReportView& view, const std::vector<Row>& rows,
                        const std::vector<Column<Row, ReportView>>& columns, std::string& out) {
  SectionStart(out, id, title, note);
  if (rows.empty()) {
    out += kNone;
  } else {
    // The table's id is derived from the section's, so "errors" holds "errors-table". The title
    // serves as both heading and caption.
    out += HtmlTableOf(std::string(id) + "-table", title, view, rows, columns).Render();
  }
  out += "</section>\n";
}

void RenderHeader(const ReportView& view, const PageContext& context, std::string& out) {
  const SummaryView& s = view.summary;
  out += "<header>\n<p class=\"kicker\">qxtrace \xC2\xB7 where the time of a trace went</p>\n<h1>";
  // A single input becomes the heading itself, where "-" stands for standard input. Several give
  // only their number here and are listed under the opening sentence.
  if (context.files.size() == 1) {
    AppendEscapedLine(out,
                      context.files[0] == "-" ? std::string("standard input") : context.files[0]);
  } else {
    out += fmt::format("{} traces", context.files.size());
  }
  out += "</h1>\n";
  // The nouns are chosen here and not by CountOf(), because each number stands in bold apart from
  // its noun.
  out += fmt::format(
      "<p class=\"lede\"><b>{}</b> {} on <b>{}</b> {} took <b>{} ms</b> of driver time; "
      "<b>{}</b> {}.</p>\n",
      GroupedDigits(fmt::format("{}", s.requests)), s.requests == 1 ? "request" : "requests",
      GroupedDigits(fmt::format("{}", s.connections)),
      s.connections == 1 ? "connection" : "connections", GroupedDigits(FormatMillis(s.totalMicros)),
      GroupedDigits(fmt::format("{}", s.errors)), s.errors == 1 ? "error" : "errors");
  if (context.files.size() > 1) {
    out += "<ul class=\"inputs\">";
    for (const std::string& file : context.files)
      out += "<li><code>" + EscapedLine(file) + "</code></li>";
    out += "</ul>\n";
  }
  if (!context.filters.empty()) {
    out += "<p class=\"filters\">Only the selected requests: <code>" +
           EscapedLine(context.filters) + "</code></p>\n";
  }
  // The links name the ids given to SectionStart, in the order in which RenderHtml writes the
  // sections. An empty section is still written, with "none" in it or without its chart, so that
  // each link has a target.
  out +=
      "</header>\n<nav class=\"sections\" aria-label=\"Sections\"><a href=\"#summary\">Summary</a>"
      "<a href=\"#findings\">Findings</a><a href=\"#statements\">Statements</a><a "
      "href=\"#commands\">Commands</a><a "
      "href=\"#errors\">Errors</a>"
      "<a href=\"#connections\">Connections</a><a href=\"#slowest\">Slowest requests</a>"
      "<a href=\"#distribution\">Distribution</a></nav>\n";
}

void RenderSummary(const ReportView& view, const TimelineView& timeline, std::string& out) {
  SectionStart(out, "summary", "Summary", "");
  // The requests' figures first, those of the input after them.
  std::vector<const SummaryFigure*> tiles;
  // Pointers are sorted and not the figures, which leaves the list in its own order. They point
  // into what SummaryFigures() returns, so that list must outlive the loop that writes the tiles.
  for (const SummaryFigure& figure : SummaryFigures()) tiles.push_back(&figure);
  // std::sort promises no order among equals, so two figures with the same `tilePlace` could come
  // out either way round.
  std::sort(tiles.begin(), tiles.end(), [](const SummaryFigure* a, const SummaryFigure* b) {
    return a->tilePlace < b->tilePlace;
  });
  out += "<dl class=\"tiles\">\n";
  for (const SummaryFigure* tile : tiles) {
    const Cell cell = tile->cell(view);
    // The warning is tested first: a figure with both flags is quiet at 0 and warns from 1 up.
    const char* kind = tile->warns && cell.number > 0 ? " class=\"warn\""
                       : tile->quiet                  ? " class=\"quiet\""
                                                      : "";
    out += fmt::format("<div data-key=\"{}\"{}><dt>{}</dt><dd data-v=\"{}\">{}</dd></div>\n",
                       tile->key, kind, tile->label, cell.number, GroupedDigits(PlainText(cell)));
  }
  out += "</dl>\n";
  if (!timeline.slices.empty()) {
    out += "<h3>Requests and driver time along the input</h3>\n";
    // An input of 700 bytes in one slice of 1024 is described as one slice of 700 B, not of 1 KiB.
    out += fmt::format(
        "<p class=\"note\">The trace has no clock: its {} are cut into {} of {} each, "
        "and each request counts where its line starts.</p>\n",
        FormatBytes(timeline.endByte), CountOf(timeline.slices.size(), "even slice", "even slices"),
        // One slice is the whole input, however wide the slices could be.
        FormatBytes(std::min(timeline.sliceBytes, timeline.endByte)));
    Figure(out, "Requests, driver time and errors in each slice, from the input's start to its end",
           CourseChart(timeline));
  }
  out += "</section>\n";
}

void RenderFindings(const ReportView& view, std::string& out) {
  RenderTableSection("findings", "Findings: what to fix",
                     Of(view.findings.size(), view.findingCount, "finding", "findings") +
                         " by time; times in ms. Each is a pattern in what ran, with where its "
                         "evidence starts and what to do about it.",
                     view, view.findings, FindingColumns(), out);
}

void RenderStatements(const ReportView& view, std::string& out) {
  SectionStart(
      out, "statements", "Profile: statements by response time",
      Of(view.statements.size(), view.statementCount, "statement", "statements") +
          " by total time; times in ms. A statement is its text with the literals taken out; "
          "a run lasts from its text to the next one of its connection.");
  if (view.statements.empty()) {
    out += kNone;
    out += "</section>\n";
    return;
  }
  // The chart stops after its first 20 bars, while the table goes on through all the view's
  // statements. Both count from 1 in the same order, so a rank means the same statement in either.
  Figure(out, "Total time of each statement", TopStatementsChart(view));
  HtmlTable table("statements-table", "Statements by response time");
  // HtmlTableOf() would not do here, as each row takes a text besides its cells. Headings and
  // cells come from the same StatementColumns() and pass the same kInPage test, which keeps them
  // in step.
  AddHtmlColumns(table, StatementColumns());
  for (std::size_t i = 0; i < view.statements.size(); ++i) {
    const StatementView& s = view.statements[i];
    std::string text =
        FoldedCode(s.fingerprint, fmt::format("<span class=\"rank\">{}.</span> ", i + 1));
    // A <pre> drops a line break that follows its start tag: one of its own
    // goes there, so a text that starts with one keeps it.
    text += fmt::format(
        "<details class=\"example\"><summary>Example \xC2\xB7 line {} \xC2\xB7 {} "
        "ms</summary><pre>\n",
        EscapedLine(FileLine(s.exampleFile, s.exampleLine)), FormatMillis(s.figures.maxMicros));
    // The example keeps its own line breaks, but a comparison such as a < b must be escaped, or
    // the browser could read a tag into it.
    AppendEscaped(text, s.example);
    text += "</pre></details>";
    table.AddRow(HtmlCells(view, s, i + 1, StatementColumns()), text);
  }
  out += table.Render();
  out += "</section>\n";
}

void RenderConnections(const ReportView& view, const TimelineView& timeline, std::string& out) {
  SectionStart(out, "connections", "Connections by response time",
               Of(view.connections.size(), view.connectionCount, "connection", "connections") +
                   "; times in ms.");
  if (view.connections.empty()) {
    out += kNone;
    out += "</section>\n";
    return;
  }
  // The lanes come from the timeline and the rows from the view. Without lanes the figure is left
  // out, and the table stands alone.
  if (!timeline.lanes.empty()) {
    Figure(out,
           "Each connection's requests along the input, in the order they started (the darker, the "
           "more)",
           LanesChart(timeline));
  }
  out +=
      HtmlTableOf("connections-table", "Connections", view, view.connections, ConnectionColumns())
          .Render();
  out += "</section>\n";
}

void RenderDistribution(const ReportView& view, std::string& out) {
  SectionStart(out, "distribution", "Response time distribution",
               "Every timed request, in buckets of 1, 2 and 5 times a power of ten.");
  if (view.histogram.empty()) {
    out += kNone;
  } else {
    Figure(out, "Timed requests by response time", LatencyChart(view));
    // Gives the same buckets as figures, folded until the reader opens them.
    out += "<details class=\"example\"><summary>The buckets as a table</summary>\n";
    out += HtmlTableOf("histogram-table", "Response time distribution", view, view.histogram,
                       HistogramColumns())
               .Render();
    out += "</details>\n";
  }
  out += "</section>\n";
}

}  // namespace

std::string PageStart(const std::string& title) {
  // The policy has to stand ahead of the style and the script, because a policy in a meta element
  // does not cover what precedes it. It starts by refusing every source and then admits one style
  // and one script by hash. The charts are part of the document and not image files, so refusing
  // images does not touch them.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src '";
  out += kPageStyleHash;
  out += "'; script-src '";
  out += kPageScriptHash;
  out +=
      "'; img-src 'none'; base-uri 'none'; form-action 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n<title>";
  AppendEscapedLine(out, title);
  out += "</title>\n<style>";
  // The browser hashes exactly what stands between the two tags. Even a line break added around
  // kPageStyle would change the hash, and the page would lose its style.
  out += kPageStyle;
  out += "</style>\n</head>\n<body>\n<div class=\"page\">\n";
  return out;
}

// Closes the div and the body that PageStart opened, so the two belong together around the
// content.
std::string PageEnd() {
  std::string out = "</div>\n<script>";
  // Its hash allows no added character either. The script comes after the content, so the tables
  // and charts are already in the document when it runs.
  out += kPageScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

std::string RenderHtml(const ReportView& view, const TimelineView& timeline,
                       const PageContext& context) {
  std::string title = "qxtrace: ";
  // The title names all inputs, joined by commas, even where the heading only counts them: "a.trc"
  // and "-" give "qxtrace: a.trc, standard input".
  for (std::size_t i = 0; i < context.files.size(); ++i) {
    if (i > 0) title += ", ";
    title += context.files[i] == "-" ? std::string("standard input") : context.files[i];
  }
  std::string out = PageStart(title);
  RenderHeader(view, context, out);
  RenderSummary(view, timeline, out);
  RenderFindings(view, out);
  RenderStatements(view, out);
  // A section that is only a note and a table needs no function of its own: its rows and columns
  // are handed over here. Those with a chart or with texts between the rows have one.
  RenderTableSection("commands", "Commands", "Every request by its title; times in ms.", view,
                     view.commands, CommandColumns(), out);
  RenderTableSection("errors", "Errors",
                     "By return code, DBMS code and text (its blanks collapsed); return code 100, "
                     "the end of the rows, "
                     "is not one.",
                     view, view.errors, ErrorColumns(), out);
  RenderConnections(view, timeline, out);
  RenderTableSection("slowest", "Slowest individual requests",
                     CountOf(view.slowest.size(), "request", "requests") + "; times in ms.", view,
                     view.slowest, SlowestColumns(), out);
  RenderDistribution(view, out);
  // The footer has to come before PageEnd, which closes the div that holds the page.
  out +=
      "<footer>Made by qxtrace. Times are the driver's, as the trace gives them; percentiles come "
      "from "
      "log-scaled buckets, within 1% of the exact value.</footer>\n";
  out += PageEnd();
  return out;
}

}  // namespace qxtrace
