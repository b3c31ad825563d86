/*
 * Draws the page's charts as strings of inline SVG from views that are already computed, and keeps
 * nothing between calls. Each of the four large charts finds the largest value it has to show,
 * scales its marks against that value or against the round axis NiceAxis makes of it, and adds
 * them to an Svg whose Finish() gives the text. The two charts by position share PlaceOf and
 * PositionAxis, so a byte of the input stands at the same x in both. FormatBytes and FormatBound
 * word the sizes and times, for the labels here and for other parts of the report.
 */
#include "report/html_charts.h"

#include <algorithm>
#include <fmt/format.h>

#include "report/figures.h"
#include "report/html_table.h"
#include "report/html_text.h"
#include "report/svg.h"

namespace qxtrace {

namespace {

constexpr double kWidth = 1120;  // every chart's width, in user units
constexpr double kMargin = 200;  // the labels left of the plot in the charts by position
constexpr std::size_t kTopStatementBars = 20;

// The grid of an axis from zero: a step of 1, 2 or 5 times a power of ten
// of the value's unit, at most five of them to the first multiple of the
// step that holds `value`.
void NiceAxis(double value, double& top, double& step) {
  // A chart with nothing in it gets an axis up to 1, so that callers can divide by `top`.
  if (value <= 0) value = 1;
  step = 1;
  // The factors take the step through 1, 2, 5, 10, 20, 50 and so on, and the first that needs five
  // steps or fewer is kept. For 37, the steps 1, 2 and 5 give 37, 18.5 and 7.4, so the step
  // becomes 10, with 3.7.
  while (value / step > 5) {
    for (const double factor : {2.0, 2.5, 2.0}) {
      step *= factor;
      if (value / step <= 5) break;
    }
  }
  // Rounds the number of steps up: 3.7 becomes 4, and the top 40. Adding slightly less than 1
  // before the cut leaves a value that is already on a grid line there, so 40 has its top at 40
  // and not at 50.
  top = step * static_cast<double>(static_cast<std::uint64_t>(value / step + 0.999999));
}

std::string AxisValue(double value, bool millis) {
  // Times are held in microseconds but labelled in milliseconds, so 40000 is shown as 40.
  if (millis) return SvgNumber(value / 1000.0);
  return fmt::format("{}", static_cast<std::uint64_t>(value + 0.5));
}

// The bytes a chart by position spans: the input's, from its first byte
// to its last, so that its end is the plot's (the last slice is cut there).
double Span(const TimelineView& timeline) {
  // An end of zero falls back to the full width of all slices. With no slices either, the span is
  // 0, which the callers test before they divide by it.
  return static_cast<double>(timeline.endByte > 0 ? timeline.endByte
                                                  : timeline.slices.size() * timeline.sliceBytes);
}

// Where byte `bytes` of the input stands in a plot `plotWidth` wide.
double PlaceOf(const TimelineView& timeline, std::uint64_t bytes, double plotWidth) {
  const double span = Span(timeline);
  // A position past the end is held at the end, which is what narrows the last slice. With slices
  // of 400 bytes, an input of 1000 and a plot 920 wide, the third slice runs from 736 to 920,
  // while a full one is 368 wide.
  return span == 0 ? 0 : plotWidth * std::min(static_cast<double>(bytes), span) / span;
}

// The positions along the input under a chart by position: its start, its
// quarters and its end.
void PositionAxis(Svg& svg, const TimelineView& timeline, double plotWidth, double y) {
  const double span = Span(timeline);
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const double bytes = span * quarter / 4;
    const double x = kMargin + (span == 0 ? 0 : plotWidth * bytes / span);
    svg.Line(x, y - 4, x, y, "tick");
    // The outer labels are anchored so that they grow inwards. The plot ends at the chart's right
    // edge, where a centred last label would be cut in half.
    svg.Text(x, y + 14,
             quarter == 0   ? "start"
             : quarter == 4 ? "end"
                            : "middle",
             "axis", FormatBytes(static_cast<std::uint64_t>(bytes)));
  }
}

}  // namespace

std::string FormatBytes(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // The test on `unit` keeps the index within the four names, so a size of 1024 TiB or more stays
  // in TiB.
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  // From 100 up the value is rounded to a whole number: 150.3 KiB is shown as 150 KiB, while 1.5
  // KiB keeps its fraction.
  return SvgNumber(value >= 100 ? static_cast<double>(static_cast<std::uint64_t>(value + 0.5))
                                : value) +
         " " + units[unit];
}

std::string FormatBound(std::uint64_t micros) {
  if (micros < 1000) return fmt::format("{} \xC2\xB5s", micros);
  // The divisor is a floating-point number, so that 1500 gives 1.5 ms; a whole-number division
  // would lose the half.
  if (micros < 1000000) return SvgNumber(micros / 1000.0) + " ms";
  return SvgNumber(micros / 1000000.0) + " s";
}

std::string TopStatementsChart(const ReportView& view) {
  const std::size_t count = std::min(view.statements.size(), kTopStatementBars);
  const double row = 26;
  const double label = 420;
  const double values = 170;
  // The labels take 420 units on the left and the figures 170 on the right, which leaves 530 for
  // the bars.
  const double plot = kWidth - label - values;
  Svg svg("chart-statements", kWidth, row * static_cast<double>(count) + 4,
          "Total time of the top statements, one bar each");
  // The largest time is searched for among the bars shown instead of being taken from the first
  // row, so no bar can outgrow its track whatever the order of the statements. The largest fills
  // all 530 units; a statement with a quarter of its time gets 132.5.
  std::uint64_t largest = 0;
  for (std::size_t i = 0; i < count; ++i)
    largest = std::max(largest, view.statements[i].figures.totalMicros);
  for (std::size_t i = 0; i < count; ++i) {
    const StatementView& s = view.statements[i];
    const double y = row * static_cast<double>(i) + 2;
    const double width = largest == 0 ? 0
                                      : plot * static_cast<double>(s.figures.totalMicros) /
                                            static_cast<double>(largest);
    svg.Text(0, y + 16, "start", "rank", fmt::format("{}", i + 1));
    // The text is shortened to fit in front of the bar. The bar itself carries the whole
    // fingerprint with its figures.
    svg.Text(
        28, y + 16, "start", "code",
        ShortenedText(s.fingerprint.empty() ? "(empty text)" : s.fingerprint, 46, "\xE2\x80\xA6"));
    svg.Rect(label, y + 4, plot, row - 8, "track");
    svg.Rect(
        label, y + 4, width, row - 8, "bar",
        fmt::format("data-v=\"{}\" data-rank=\"{}\"", s.figures.totalMicros, i + 1),
        fmt::format("{}\n{} ms in {} and {}: {} ms a run, {} ms an execution", s.fingerprint,
                    FormatMillis(s.figures.totalMicros), CountOf(s.figures.count, "run", "runs"),
                    CountOf(s.figures.executions, "execution", "executions"),
                    FormatMillis(s.meanMicros), FormatMillis(s.meanExecutionMicros)));
    // The share is of the summary's total and not of the longest bar, so a full track does not
    // mean 100%, and the shares shown need not add up to it.
    svg.Text(label + plot + 10, y + 16, "start", "value",
             fmt::format("{} ms \xC2\xB7 {}", FormatMillis(s.figures.totalMicros),
                         ShareOf(s.figures.totalMicros, view.summary.totalMicros)));
  }
  return svg.Finish();
}

std::string LatencyChart(const ReportView& view) {
  const double left = 56;
  const double top = 18;
  const double plotHeight = 190;
  const double height = top + plotHeight + 40;
  const double plot = kWidth - left;
  Svg svg("chart-latency", kWidth, height,
          "Timed requests by response time, in log-scaled buckets");
  std::uint64_t largest = 0;
  for (const LatencyView& bucket : view.histogram) largest = std::max(largest, bucket.count);
  double axisTop = 1;
  double step = 1;
  NiceAxis(static_cast<double>(largest), axisTop, step);
  // The half step of slack makes sure that the top line is drawn even if the sum of the steps
  // lands slightly above the top. A largest count of 37 gives lines at 0, 10, 20, 30 and 40.
  for (double value = 0; value <= axisTop + step / 2; value += step) {
    const double y = top + plotHeight - plotHeight * value / axisTop;
    svg.Line(left, y, kWidth, y, value == 0 ? "baseline" : "grid");
    svg.Text(left - 8, y + 4, "end", "axis", AxisValue(value, false));
  }
  // Columns are equally wide whatever range of times they cover; the log scale lies in the
  // buckets' bounds alone.
  const double column =
      view.histogram.empty() ? plot : plot / static_cast<double>(view.histogram.size());
  for (std::size_t i = 0; i < view.histogram.size(); ++i) {
    const LatencyView& bucket = view.histogram[i];
    const double x = left + column * static_cast<double>(i);
    const double barHeight = plotHeight * static_cast<double>(bucket.count) / axisTop;
    // A bucket's lower bound is the upper bound of the one before it, so the buckets must come in
    // rising order.
    const double lower = i == 0 ? 0 : static_cast<double>(view.histogram[i - 1].upperMicros);
    // The bar takes 72% of its column, with 14% free on either side. SVG counts y downwards, so
    // the bar starts at the baseline less its height: a count of 37 on an axis to 40 is 175.75 of
    // the 190 units high.
    svg.Rect(x + column * 0.14, top + plotHeight - barHeight, column * 0.72, barHeight, "bar",
             fmt::format("data-v=\"{}\" data-le=\"{}\"", bucket.count, bucket.upperMicros),
             fmt::format("{} took {} up to {}", CountOf(bucket.count, "request", "requests"),
                         i == 0 ? std::string("0") : FormatBound(static_cast<std::uint64_t>(lower)),
                         FormatBound(bucket.upperMicros)));
    // An empty bucket keeps its column and its bound, so that the scale has no holes, but gets no
    // figure.
    if (bucket.count > 0) {
      svg.Text(x + column / 2, top + plotHeight - barHeight - 5, "middle", "value",
               fmt::format("{}", bucket.count));
    }
    svg.Text(x + column / 2, top + plotHeight + 16, "middle", "axis",
             FormatBound(bucket.upperMicros));
  }
  svg.Text(left, height - 4, "start", "axis", "response time, at most (log-scaled buckets)");
  return svg.Finish();
}

std::string CourseChart(const TimelineView& timeline) {
  // A panel names the slice's figure it shows by a pointer to member, so one loop can scale and
  // draw them all. Each panel has its own axis: heights compare within a panel, not between two.
  struct Panel {
    const char* name;
    const char* cssClass;
    bool millis;
    std::uint64_t SliceView::*value;
  };
  std::vector<Panel> panels = {{"Requests", "bar", false, &SliceView::requests},
                               {"Driver time (ms)", "bar time", true, &SliceView::micros}};
  bool anyError = false;
  for (const SliceView& slice : timeline.slices) anyError = anyError || slice.errors > 0;
  if (anyError) panels.push_back({"Errors", "bar error", false, &SliceView::errors});

  const double panelHeight = 96;
  const double gap = 22;
  // Reckoned once the errors' panel has been added or left out: two panels give 260 units, three
  // give 378.
  const double height = (panelHeight + gap) * static_cast<double>(panels.size()) + 24;
  const double plot = kWidth - kMargin;
  Svg svg("chart-course", kWidth, height,
          "Requests and driver time along the input, by position in even slices");
  double y = 6;
  for (const Panel& panel : panels) {
    std::uint64_t largest = 0;
    for (const SliceView& slice : timeline.slices) largest = std::max(largest, slice.*panel.value);
    double axisTop = 1;
    double step = 1;
    NiceAxis(static_cast<double>(largest), axisTop, step);
    svg.Text(0, y + 14, "start", "label", panel.name);
    svg.Text(0, y + 32, "start", "axis",
             fmt::format("0 to {} a slice", AxisValue(axisTop, panel.millis)));
    svg.Rect(kMargin, y, plot, panelHeight, "track");
    for (std::size_t i = 0; i < timeline.slices.size(); ++i) {
      const SliceView& slice = timeline.slices[i];
      const std::uint64_t value = slice.*panel.value;
      const double barHeight = panelHeight * static_cast<double>(value) / axisTop;
      const std::uint64_t from = static_cast<std::uint64_t>(i) * timeline.sliceBytes;
      const std::uint64_t to = std::min(from + timeline.sliceBytes, timeline.endByte);
      const double left = PlaceOf(timeline, from, plot);
      // The width is the distance between two places and not a fixed share of the plot, so the
      // column of a last slice that is cut short gets narrower with it.
      const double column = PlaceOf(timeline, from + timeline.sliceBytes, plot) - left;
      // One unit is left free between columns, except where they are 3 units wide or less and
      // would lose too much of themselves. The data-v attribute holds this panel's figure alone,
      // while the text gives all three figures of the slice.
      svg.Rect(kMargin + left, y + panelHeight - barHeight, column > 3 ? column - 1 : column,
               barHeight, panel.cssClass, fmt::format("data-v=\"{}\" data-slice=\"{}\"", value, i),
               fmt::format("{} to {}: {}, {} ms, {}", FormatBytes(from), FormatBytes(to),
                           CountOf(slice.requests, "request", "requests"),
                           FormatMillis(slice.micros), CountOf(slice.errors, "error", "errors")));
    }
    svg.Line(kMargin, y + panelHeight, kWidth, y + panelHeight, "baseline");
    y += panelHeight + gap;
  }
  // By now `y` is past the gap under the last panel; taking the gap back puts the axis 6 units
  // below the last baseline.
  PositionAxis(svg, timeline, plot, y - gap + 6);
  return svg.Finish();
}

std::string LanesChart(const TimelineView& timeline) {
  const double lane = 20;
  const double height = lane * static_cast<double>(timeline.lanes.size()) + 26;
  const double plot = kWidth - kMargin;
  Svg svg("chart-lanes", kWidth, height, "Each connection's requests along the input, a lane each");
  // One maximum serves all lanes, so that a shade means the same count in each of them.
  std::uint64_t largest = 0;
  for (const LaneView& l : timeline.lanes) {
    for (std::uint64_t count : l.counts) largest = std::max(largest, count);
  }
  for (std::size_t row = 0; row < timeline.lanes.size(); ++row) {
    const LaneView& l = timeline.lanes[row];
    const double y = lane * static_cast<double>(row) + 2;
    // The group stays open until EndGroup() at the end of the row, so all that is drawn between
    // belongs to this lane. The address is escaped because it goes into an attribute spelled out
    // here.
    svg.Group(fmt::format("class=\"lane-row\" data-address=\"{}\" data-requests=\"{}\"",
                          Escaped(l.address), l.requests));
    svg.Text(0, y + 13, "start", "code", l.address);
    svg.Text(82, y + 13, "start", "axis", ShortenedText(l.dbms, 16, "\xE2\x80\xA6"));
    svg.Rect(kMargin, y + 2, plot, lane - 4, "track");
    for (std::size_t i = 0; i < l.counts.size(); ++i) {
      // A slice without requests leaves the track bare. The skip also means that `largest` is at
      // least 1 wherever it is divided by.
      if (l.counts[i] == 0) continue;
      // The darker, the more requests in the slice; never fainter than can be seen.
      const double strength =
          0.2 + 0.8 * static_cast<double>(l.counts[i]) / static_cast<double>(largest);
      const std::uint64_t from = static_cast<std::uint64_t>(i) * timeline.sliceBytes;
      const double left = PlaceOf(timeline, from, plot);
      // With a largest count of 20, a count of 5 gets the strength 0.2 + 0.8 * 0.25 = 0.4. It is
      // set as an attribute of its own, since the page's policy would block a style attribute. No
      // unit is left free here, so neighbouring slices join into one band.
      svg.Rect(kMargin + left, y + 2, PlaceOf(timeline, from + timeline.sliceBytes, plot) - left,
               lane - 4, "lane",
               fmt::format("data-v=\"{}\" data-slice=\"{}\" fill-opacity=\"{}\"", l.counts[i], i,
                           SvgNumber(strength)),
               fmt::format(
                   "{}: {} in {} to {}", l.address, CountOf(l.counts[i], "request", "requests"),
                   FormatBytes(static_cast<std::uint64_t>(i) * timeline.sliceBytes),
                   FormatBytes(std::min((static_cast<std::uint64_t>(i) + 1) * timeline.sliceBytes,
                                        timeline.endByte))));
    }
    svg.EndGroup();
  }
  PositionAxis(svg, timeline, plot, height - 20);
  return svg.Finish();
}

// A part of 1 in 4 fills 15 of the 60 units; a whole of 0 gives an empty track. The bar is hidden
// from screen readers, as it says nothing that the share in figures does not.
std::string ShareBar(std::uint64_t part, std::uint64_t whole) {
  const double width =
      whole == 0 ? 0 : 60.0 * static_cast<double>(part) / static_cast<double>(whole);
  return fmt::format(
      "<svg class=\"share\" width=\"60\" height=\"8\" viewBox=\"0 0 60 8\" aria-hidden=\"true\">"
      "<rect x=\"0\" y=\"0\" width=\"60\" height=\"8\" class=\"track\"/>"
      "<rect x=\"0\" y=\"0\" width=\"{}\" height=\"8\" class=\"fill\"/></svg>",
      SvgNumber(width));
}

}  // namespace qxtrace
