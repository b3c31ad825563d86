/*
 * Turns one workload's figures into a JSON object and into printed lines. WorkloadJson and
 * PrintWorkload each reduce the samples to spreads with SpreadOf and divide session totals by the
 * request count only while writing, so the figures themselves stay per session. Quoted, Number and
 * SpreadJson supply the JSON pieces. Both outputs need at least one request and medians above zero
 * wherever they divide.
 */
#include "figure_lines.h"

#include <stdio.h>

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Quotes, backslashes and control characters can't stand bare in a JSON string. Bytes from
    // 0x80 on pass through unchanged, so the text has to be UTF-8 already.
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string Number(double value) {
  char text[64];
  // Keeps six significant digits, so 1234567 becomes 1.23457e+06, which is still a JSON number. An
  // infinity or NaN would come out as a word that JSON doesn't allow, so callers must not divide
  // by zero.
  snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The divisor turns session totals into figures per request: a median of 5000 us over 500 requests
// gives 10. Ratios pass 1, as they are already free of the session's length.
std::string SpreadJson(const Spread& spread, double divisor) {
  return "{\"median\":" + Number(spread.median / divisor) +
         ",\"min\":" + Number(spread.minimum / divisor) +
         ",\"max\":" + Number(spread.maximum / divisor) + "}";
}

std::string WorkloadJson(const WorkloadFigures& f) {
  // A double, so that counts divided by it keep their fraction: 150 writes over 400 requests give
  // 0.375.
  double n = f.requests;
  Spread traced = SpreadOf(f.traced), floor = SpreadOf(f.floor),
         writesFloor = SpreadOf(f.writesFloor);
  Spread untraced = SpreadOf(f.untraced), nullWrites = SpreadOf(f.nullWrites);
  Spread fragments = SpreadOf(f.fragmentFloor);
  Spread ratios = SpreadOf(f.floorRatios), writesRatios = SpreadOf(f.writesFloorRatios);
  std::string services = "{";
  // The names and the counts are paired by index, so both arrays must hold ten entries in the same
  // order.
  for (int s = 0; s < 10; ++s) {
    if (s) services += ",";
    services += Quoted(kHostServiceNames[s]) + ":" + Number(f.hostServiceCalls[s]);
  }
  services += "}";
  std::string formats = "{";
  for (const auto& entry : f.systemFormats) {
    // The text is longer than its opening brace once an entry has been added, so a comma goes
    // before each entry but the first.
    if (formats.size() > 1) formats += ",";
    formats += Quoted(entry.first) + ":" + Number(entry.second);
  }
  formats += "}";
  // Times are in microseconds, hence the 1e6: 500 requests in a median of 2000 us are 250,000 per
  // second. The key floor_ratio divides two medians, while floor_ratio_rounds spreads the stored
  // ratios, so they can differ: traced times of 10, 20 and 30 against floors of 10, 5 and 20 give
  // 20 / 10 = 2, but the ratios 1, 4 and 1.5 have the median 1.5.
  return "{\"name\":" + Quoted(f.workload.name) + ",\"title\":" + Quoted(f.workload.title) +
         ",\"peer_shape\":" + Quoted(f.workload.peerShape) + ",\"requests\":" + Number(n) +
         ",\"rounds\":" + Number(f.traced.size()) + ",\"us_per_request\":" + SpreadJson(traced, n) +
         ",\"requests_per_second\":" + Number(n * 1e6 / traced.median) +
         ",\"floor_us_per_request\":" + SpreadJson(floor, n) +
         ",\"writes_floor_us_per_request\":" + SpreadJson(writesFloor, n) +
         ",\"untraced_us_per_request\":" + SpreadJson(untraced, n) +
         ",\"null_write_us_per_request\":" + SpreadJson(nullWrites, n) +
         ",\"fragment_floor_us_per_request\":" + SpreadJson(fragments, n) +
         ",\"floor_ratio\":" + Number(traced.median / floor.median) +
         ",\"floor_ratio_rounds\":" + SpreadJson(ratios, 1) +
         ",\"writes_floor_ratio_rounds\":" + SpreadJson(writesRatios, 1) +
         ",\"clock_readings_per_request\":" + Number(f.clockReadings / n) +
         ",\"untraced_ratio\":" + Number(traced.median / untraced.median) +
         ",\"overhead_us_per_session\":" + Number(traced.median - untraced.median) +
         ",\"writes_per_request\":" + Number(f.writes / n) +
         ",\"bytes_per_request\":" + Number(f.bytes / n) + ",\"writes\":" + Number(f.writes) +
         ",\"bytes\":" + Number(f.bytes) +
         ",\"fragment_writes_per_request\":" + Number(f.fragmentWrites / n) +
         ",\"host_allocations\":" + Number(f.hostAllocations) +
         ",\"count_line_requests\":" + Number(f.countLineRequests) +
         ",\"heap_allocations\":" + Number(f.heapAllocations) +
         ",\"outstanding_min\":" + Number(f.minimumOutstanding) +
         ",\"outstanding_max\":" + Number(f.maximumOutstanding) +
         ",\"outstanding_after\":" + Number(f.outstandingAfter) +
         ",\"settings_reads\":" + Number(f.settingsReads) + ",\"host_calls\":" + services +
         ",\"system_formats\":" + formats +
         ",\"trace_matches_pieces\":" + (f.traceMatchesPieces ? "true" : "false") +
         ",\"replays_match\":" + (f.replaysMatch ? "true" : "false") +
         ",\"forwarded_requests\":" + Number(f.forwardedRequests) + "}";
}

void PrintWorkload(const WorkloadFigures& f) {
  double n = f.requests;
  const char* name = f.workload.name;
  Spread traced = SpreadOf(f.traced), floor = SpreadOf(f.floor),
         writesFloor = SpreadOf(f.writesFloor);
  Spread untraced = SpreadOf(f.untraced), nullWrites = SpreadOf(f.nullWrites);
  Spread fragments = SpreadOf(f.fragmentFloor);
  Spread ratios = SpreadOf(f.floorRatios), writesRatios = SpreadOf(f.writesFloorRatios);
  printf("%s: %s; %d requests per session, %d rounds\n", name, f.workload.title, f.requests,
         static_cast<int>(f.traced.size()));
  printf("%s: traced %.0f requests/s, %.3f us/request (min %.3f, max %.3f)\n", name,
         n * 1e6 / traced.median, traced.median / n, traced.minimum / n, traced.maximum / n);
  printf(
      "%s: %.2f system writes and %.1f bytes per request (%llu writes, %llu bytes per session)\n",
      name, f.writes / n, f.bytes / n, static_cast<unsigned long long>(f.writes),
      static_cast<unsigned long long>(f.bytes));
  // A failed check changes only the wording of this line; the remaining figures are still printed.
  printf(
      "%s: checks: trace file %s the recorded pieces; floor replays %s them; %d of %d requests "
      "reached the driver\n",
      name, f.traceMatchesPieces ? "holds exactly" : "DIFFERS FROM",
      f.replaysMatch ? "write exactly" : "DO NOT WRITE", f.forwardedRequests, f.requests);
  // The ratio printed here is the median of the stored ratios, which the JSON has under
  // floor_ratio_rounds, not the quotient of medians it calls floor_ratio.
  printf(
      "%s: floor (the writes and the %.2f performance-counter readings per request) %.3f "
      "us/request (min %.3f, max %.3f); traced / floor %.3f (rounds %.3f..%.3f)\n",
      name, f.clockReadings / n, floor.median / n, floor.minimum / n, floor.maximum / n,
      ratios.median, ratios.minimum, ratios.maximum);
  printf(
      "%s: writes-only floor %.3f us/request; traced / writes-only floor %.3f (rounds "
      "%.3f..%.3f)\n",
      name, writesFloor.median / n, writesRatios.median, writesRatios.minimum,
      writesRatios.maximum);
  printf("%s: untraced %.3f us/request; traced / untraced %.0f; overhead %.0f us per session\n",
         name, untraced.median / n, traced.median / untraced.median,
         traced.median - untraced.median);
  // The difference is taken between session medians and then divided: 900 and 300 us over 200
  // requests print 4.500 and 3.000.
  printf("%s: module work with writes answered unmade %.3f us/request (%.3f us above untraced)\n",
         name, nullWrites.median / n, (nullWrites.median - untraced.median) / n);
  printf("%s: fragment-per-write floor %.2f writes and %.3f us per request\n", name,
         f.fragmentWrites / n, fragments.median / n);
  // The last figure is what remains once the expected calls are subtracted: 103 calls with 100
  // count lines leave 0.
  printf(
      "%s: host allocator %d calls per session (%.4f per request), %d of them count lines; "
      "other than the connection's 3 blocks and the count lines: %d\n",
      name, f.hostAllocations, f.hostAllocations / n, f.countLineRequests,
      f.hostAllocations - 3 - f.countLineRequests);
  // The map holds a call count for each format text, so the sum gives the calls and the map's size
  // the distinct formats.
  int formatCalls = 0;
  for (const auto& entry : f.systemFormats) formatCalls += entry.second;
  printf("%s: system formatter (wvnsprintfA) %d calls per session, %d formats\n", name, formatCalls,
         static_cast<int>(f.systemFormats.size()));
  printf(
      "%s: host blocks alive after each statement %d..%d, after shutdown %d; settings read %d "
      "times; host heap blocks %d\n",
      name, f.minimumOutstanding, f.maximumOutstanding, f.outstandingAfter, f.settingsReads,
      f.heapAllocations);
}
