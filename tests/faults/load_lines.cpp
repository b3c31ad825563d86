/*
 * Splits a trace into lines at CR LF and checks that each belongs to one connection and carries
 * only that connection's timing, label and tags. A table of request kinds links each command to
 * the heading that opens its line and to its label. The checker finds a line's owner by prefix, or
 * takes it from the line above, and remembers per connection which request was opened last. Labels
 * on later lines are compared with that request, so lines must be read in file order. The same
 * table builds the expected start of a reopened line.
 */
#include "faults/load_lines.h"

#include <stdio.h>
#include <string.h>

#include "host_layout.h"
#include "support/bytes_match.h"

namespace {

// The load tests' requests: their headings and labels.
struct RequestKind {
  int32_t command;
  const char* heading;  // before the colon of the request's first line; "" for none
  const char* label;
};
// A request sent by the load tests needs an entry here: without one its heading opens nothing, and
// its label is compared with the connection's previous request.
const RequestKind kKinds[] = {
    {DBI_CONNECT, "CONNECT TO TRACE SAMPLE", "(DBI_CONNECT)"},
    {DBI_PREPARE, "PREPARE", "(DBI_PREPARE)"},
    {DBI_DESCRIBE, "DESCRIBE", "(DBI_DESCRIBE)"},
    {DBI_FETCHNEXT, "FETCH NEXT", "(DBI_FETCHNEXT)"},
    {DBI_GET_AFFECTED_ROWS, "GET AFFECTED ROWS", "(DBI_GET_AFFECTED_ROWS)"},
    {DBI_PREPARE_WITHPARM, "PREPARE WITH BIND VARIABLES", "(DBI_PREPARE_WITHPARM)"},
    {DBI_EXEC_FOR_INPUT_PARMS, "EXECUTE", "(DBI_EXEC_FOR_INPUT_PARMS)"},
    {DBI_DEBUG_MESSAGE, "", "(DBI_DEBUG_MESSAGE)"},
    {DBI_COMMIT, "COMMIT", "(DBI_COMMIT)"},
    {DBI_READ_BLOB, "BLOB READ", "(DBI_READ_BLOB)"},
    {DBI_RPC_EXECUTE, "EXECUTE REMOTE PROCEDURE", "(DBI_RPC_EXECUTE)"},
    {DBI_SHUTDOWN_INTERFACE, "SHUTDOWN DATABASE INTERFACE", "(DBI_SHUTDOWN_INTERFACE)"},
};

const RequestKind* KindOf(int32_t command) {
  for (const RequestKind& kind : kKinds) {
    if (kind.command == command) return &kind;
  }
  return nullptr;
}

// The request a line opens, by its heading; a debug message opens with its
// text, "checkpoint".
const RequestKind* KindOpenedBy(const std::string& content) {
  if (content.compare(0, 11, "checkpoint ") == 0) return KindOf(241);
  const RequestKind* found = nullptr;
  for (const RequestKind& kind : kKinds) {
    size_t length = strlen(kind.heading);
    // The first comparison succeeds only if content is at least as long as the heading, so looking
    // for the colon at that offset stays in range. The colon keeps "PREPARE WITH BIND VARIABLES:"
    // from matching "PREPARE".
    if (length > 0 && content.compare(0, length, kind.heading) == 0 &&
        content.compare(length, 1, ":") == 0 &&
        (found == nullptr || length > strlen(found->heading))) {
      found = &kind;
    }
  }
  return found;
}

std::string TimingOf(int clockNumber) {
  char text[40];
  // Clock number 3 gives 1003 microseconds, written as " (1.003 MilliSeconds)".
  int microseconds = 1000 + clockNumber;
  snprintf(text, sizeof text, " (%d.%03d MilliSeconds)", microseconds / 1000, microseconds % 1000);
  return text;
}

// Every " (" ... " MilliSeconds)" on the line.
std::vector<std::string> TimingsOn(const std::string& line) {
  std::vector<std::string> timings;
  for (size_t end = line.find(" MilliSeconds)"); end != std::string::npos;
       end = line.find(" MilliSeconds)", end + 1)) {
    size_t start = line.rfind(" (", end);
    // The 14 is the length of " MilliSeconds)", so the piece includes its closing parenthesis and
    // compares equal to a whole TimingOf text.
    if (start != std::string::npos) timings.push_back(line.substr(start, end + 14 - start));
  }
  return timings;
}

// Every "(DBI_...)" on the line.
std::vector<std::string> LabelsOn(const std::string& line) {
  std::vector<std::string> labels;
  for (size_t start = line.find("(DBI_"); start != std::string::npos;
       start = line.find("(DBI_", start + 1)) {
    size_t end = line.find(')', start);
    if (end != std::string::npos) labels.push_back(line.substr(start, end + 1 - start));
  }
  return labels;
}

// The connection numbers of every tag "c<n>r<m>" on the line.
std::vector<int> TagsOn(const std::string& line) {
  std::vector<int> tags;
  for (size_t at = 0; at + 3 < line.size(); ++at) {
    if (line[at] != 'c' || !isdigit(static_cast<unsigned char>(line[at + 1]))) continue;
    // A letter or digit before the c means it is inside a word; an underscore is let through so
    // that the tag in "NOPE_c3r7" or "P_c3r7" is found.
    if (at > 0 && isalnum(static_cast<unsigned char>(line[at - 1])) && line[at - 1] != '_')
      continue;
    size_t end = at + 1;
    while (end < line.size() && isdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (end + 1 < line.size() && line[end] == 'r' &&
        isdigit(static_cast<unsigned char>(line[end + 1]))) {
      // Only the connection number is kept: "c12r5" yields 12.
      tags.push_back(atoi(line.substr(at + 1, end - at - 1).c_str()));
    }
  }
  return tags;
}

}  // namespace

std::string ReopenedLineStart(const std::string& prefix, int32_t command) {
  const RequestKind* kind = KindOf(command);
  if (kind == nullptr) return "";
  std::string heading = kind->heading;
  return "\r\n" + prefix + (heading.empty() ? "" : heading + ":") + kind->label;
}

LineCheck CheckLines(const std::string& trace, const std::vector<LoadConnection>& connections) {
  LineCheck check;
  // Kept across lines, because a timing or label may stand on a later line than the heading it
  // belongs to.
  std::vector<const RequestKind*> underWay(connections.size(), nullptr);
  int previousOwner = -1;
  bool previousBare = false;  // the line above held nothing but its prefix
  auto fail = [&](const std::string& line, const std::string& rule) {
    check.problem =
        "line " + std::to_string(check.lines) + ": " + Escaped(line.substr(0, 160)) + ": " + rule;
    return check;
  };
  // Skips the CR LF that opens the first line, which would otherwise count as an empty line and be
  // refused. An empty trace still yields one empty line and fails.
  size_t at = trace.compare(0, 2, "\r\n") == 0 ? 2 : 0;
  while (at <= trace.size()) {
    size_t end = trace.find("\r\n", at);
    if (end == std::string::npos) end = trace.size();
    std::string line = trace.substr(at, end - at);
    at = end + 2;
    ++check.lines;

    bool isError = line.compare(0, 7, " Error ") == 0;
    if (previousBare && !isError) return fail(line, "follows a line of nothing but a prefix");
    int owner = -1;
    std::string content = line;
    if (line.compare(0, 2, "/*") == 0) {
      // Forgetting the owner makes a parameter line straight after a banner fail.
      previousOwner = -1;
      previousBare = false;
      continue;  // a banner line
    } else if (line.compare(0, 1, "(") == 0) {
      for (size_t c = 0; c < connections.size(); ++c) {
        if (line.compare(0, connections[c].prefix.size(), connections[c].prefix) == 0)
          owner = static_cast<int>(c);
      }
      if (owner < 0) return fail(line, "the prefix of no connection");
      content = line.substr(connections[owner].prefix.size());
    } else if (isError) {
      // The error line follows its request's line of nothing but the prefix.
      if (!previousBare) return fail(line, "an error line away from its connection's empty line");
      owner = previousOwner;
    } else if (line.compare(0, 6, " TYPE ") == 0 || line.compare(0, 12, " ARRAY TYPE ") == 0) {
      owner = previousOwner;
      // The owner is tested first, so that -1 never indexes underWay.
      if (owner < 0 || underWay[owner] != KindOf(248))
        return fail(line, "a parameter line away from its procedure");
    } else {
      return fail(line, "a line of no connection");
    }

    // A request's first line, or a reopened one, names the request.
    if (const RequestKind* opened = KindOpenedBy(content)) underWay[owner] = opened;
    std::vector<std::string> timings = TimingsOn(line);
    if (timings.size() > 1) return fail(line, "two timings on one line");
    if (timings.size() == 1 && timings[0] != TimingOf(connections[owner].clockNumber)) {
      return fail(line, "another connection's timing");
    }
    std::vector<std::string> labels = LabelsOn(line);
    if (labels.size() > 1) return fail(line, "two labels on one line");
    // The request opened by this same line is already recorded, so a heading and its label on one
    // line agree.
    if (labels.size() == 1 && (underWay[owner] == nullptr || labels[0] != underWay[owner]->label)) {
      return fail(line, "a label of another request");
    }
    for (int tag : TagsOn(line)) {
      if (tag != connections[owner].clockNumber) return fail(line, "another connection's text");
    }
    previousOwner = owner;
    previousBare = content.empty();
  }
  // The loop reports a bare prefix only when it reads the next line, so one on the last line has
  // to be caught here.
  if (previousBare) return fail("", "the trace ends with a line of nothing but a prefix");
  // Set only once every line has passed; an early return leaves it false.
  check.whole = true;
  return check;
}
