/*
 * Produces trace bytes for tests, from pure noise to orderly sessions. The noise is glued from one
 * shared table of pieces, while the busy trace gives each connection a queue of line groups and
 * takes turns between the queues, so lines interleave but a group stays whole. The functions that
 * write to a descriptor build their text in parts and send each before building the next, so a
 * huge trace never has to fit in memory. They stop quietly once a write fails.
 */
#include "support/generated_trace.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace qxtrace {

namespace {

// The order matters at the end: the last six entries are the bare line ends, which GenerateLines
// leaves out by count. Add new pieces before them. "\r\n" is repeated to make line ends more
// frequent in Generate.
const std::vector<std::string> kPieces = {
    "(3012ab40): ",
    "(d01640): ",
    "(5): ",
    "(zz): ",
    "COMMIT:",
    "PREPARE:",
    "EXECUTE:",
    "FETCH NEXT:",
    "CONNECT TO TRACE ODBC:",
    "DIALOG CONNECT TO x:",
    " UNIQUE KEY CHECK:",
    "BLOB READ: COLUMN= TABLE= CLAUSE=",
    "PREPARE WITH BIND VARIABLES:",
    "SHUTDOWN DATABASE INTERFACE:",
    "EXECUTE REMOTE PROCEDURE: P",
    " TYPE LONG ",
    "SELECT * FROM T WHERE A IN (1, 2) AND B = 'x''y' -- c",
    "/* open comment",
    "'unterminated",
    "\t",
    "\tID=1:2=3",
    " (0.042 MilliSeconds)",
    " (12 MilliSeconds)",
    " (0.18446744073709551574 MilliSeconds)",
    " LENGTH=10",
    "(DBI_COMMIT)",
    "()",
    "(DBI_BIND_FOR_INPUT_PARMS)",
    " Error -1 (rc 5) : x : y",
    "DETAIL: Key (id)=(1) already exists.;",
    "\r\nError while executing the query",
    " Error 100 ",
    "^ 3 Rows Affected ",
    "^ 2 Columns ",
    "VCHAR Length=1 ID=P *v*",
    "LONG Length=4 ID=Q (NULL)",
    "3 Bind Columns",
    "USERID=u",
    "/*---------------------------------------------------*/",
    "/*                 QX Virtual Machine  9.0.3         */",
    "\r\n/*---------------------------------------------------*/\r\n/*                 QX Virtual "
    "Machine  9.0.3         */"
    "\r\n/*---------------------------------------------------*/\r\n",
    "DBMS X is not supported in your current installation.",
    std::string("\0\0", 2),
    "\x81\x82\xff",
    "\r",
    "\n",
    "\r\n",
    "\r\n",
    "\r\n",
    "\r\n",
};

}  // namespace

// The result follows from the state of `random`, which moves on, so calls in a row give different
// texts.
std::string Generate(std::mt19937& random, std::size_t pieces) {
  std::string bytes;
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> damage(0, 99);
  for (std::size_t i = 0; i < pieces; ++i) {
    bytes += kPieces[pick(random)];
    // After about one piece in a hundred, one byte anywhere in the text so far is overwritten, so
    // damage can also hit earlier prefixes and line ends.
    if (damage(random) == 0 && !bytes.empty())
      bytes[random() % bytes.size()] = static_cast<char>(random());
    if (damage(random) == 1) bytes.append(20000 + random() % 50000, 'x');  // an overlong line
  }
  return bytes;
}

// A line end comes before each line, not after it, so the text starts with one and its last line
// is left open.
std::string GenerateLines(std::mt19937& random, std::size_t lines) {
  static const char* const kPrefixes[] = {"(3012ab40): ", "(3012af40): ", "(d01640): "};
  std::string bytes;
  for (std::size_t i = 0; i < lines; ++i) {
    bytes += random() % 8 == 0 ? "\n" : "\r\n";
    if (random() % 10 < 7) bytes += kPrefixes[random() % 3];
    // Takes none, one or two pieces. Leaving out the last six keeps bare line ends away, though a
    // few other pieces hold line breaks inside them.
    for (unsigned piece = random() % 3; piece > 0; --piece)
      bytes += kPieces[random() % (kPieces.size() - 6)];
  }
  return bytes;
}

namespace {

// One connection of a busy trace: the groups it still has to write (a
// prefixed line and the lines that continue it), and its prepared statement.
struct BusyConnection {
  std::string prefix;
  std::vector<std::string> groups;
  // Index of the next group to write; when it equals the size of `groups`, the queue is used up.
  std::size_t next = 0;
  // True while the statement with bind variables can be run again without a new PREPARE. Preparing
  // another statement or connecting anew clears it.
  bool prepared = false;
  bool open = false;
};

// Gives a whole number about once in 20 calls, else a fraction of exactly three digits. The
// padding matters: 1042 microseconds give 1.042, and without the zero they would read as 1.42.
std::string Millis(std::mt19937& random) {
  const unsigned micros = 10 + random() % 5000;
  if (random() % 20 == 0) return " (" + std::to_string(1 + random() % 40) + " MilliSeconds)";
  std::string fraction = std::to_string(micros % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  return " (" + std::to_string(micros / 1000) + "." + fraction + " MilliSeconds)";
}

// Queues the groups of one piece of work of connection `c`.
void QueueWork(std::mt19937& random, BusyConnection& c, std::uint64_t& serial) {
  const std::string& p = c.prefix;
  std::vector<std::string>& g = c.groups;
  const std::string rule = "/*---------------------------------------------------*/";
  if (!c.open) {
    // Banner and CONNECT line form one group, because the banner's lines carry no prefix and could
    // not be told apart if another connection wrote between them.
    g.push_back(rule + "\r\n/*                 QX Virtual Machine  9.0.3         */\r\n" + rule +
                "\r\n" + p + "CONNECT TO TRACE ODBC:");
    g.push_back(p + "USERID=app" + Millis(random));
    c.open = true;
    c.prepared = false;
    return;
  }
  const unsigned kind = random() % 10;
  // The counter is shared by all connections, so values made from it differ between pieces of
  // work.
  ++serial;
  if (kind < 2) {
    // A statement prepared once, run again and again with new values.
    if (!c.prepared || random() % 8 == 0) {
      g.push_back(p + "PREPARE WITH BIND VARIABLES:");
      g.push_back(p + "UPDATE ACCOUNTS SET NOTE = ? WHERE ID = ?");
      g.push_back(p + "VCHAR Length=4 ID=P1 *n" + std::to_string(serial % 97) + "*");
      g.push_back(p + "LONG Length=4 ID=P2 " + Millis(random));
      c.prepared = true;
    } else {
      // Only values and EXECUTE are written here; the statement's text stands further up in the
      // trace, at this connection's last PREPARE.
      g.push_back(p + "VCHAR Length=4 ID=P1 *v" + std::to_string(serial % 89) + "*");
      g.push_back(p + "LONG Length=4 ID=P2 (NULL)(DBI_BIND_FOR_INPUT_PARMS)" + Millis(random));
    }
    g.push_back(p + "EXECUTE:" + Millis(random));
    g.push_back(p + "GET AFFECTED ROWS:" + Millis(random));
    g.push_back(p + "^ 1 Rows Affected ");
  } else if (kind < 4) {
    // A statement whose values are bound after it is described.
    c.prepared = false;
    g.push_back(p + "PREPARE:");
    g.push_back(p + "SELECT NAME FROM CUSTOMERS WHERE ID = ? AND REGION = ?" + Millis(random));
    g.push_back(p + "GET NUMBER OF COLUMNS SELECTED:" + Millis(random));
    g.push_back(p + "^ 1 Columns ");
    g.push_back(p + "DESCRIBE:" + Millis(random));
    g.push_back(p + "LONG Length=4 ID=P1 *" + std::to_string(serial) + "*");
    g.push_back(p + "INT Length=2 ID=P2 *" + std::to_string(serial % 5) + "*" + Millis(random));
    g.push_back(p + "EXECUTE:" + Millis(random));
    g.push_back(p + "FETCH NEXT:" + Millis(random));
    g.push_back(p + "\tNAME=n" + std::to_string(serial));
  } else if (kind < 6) {
    // A select of several lines, described and fetched to its end.
    c.prepared = false;
    g.push_back(p + "PREPARE:");
    g.push_back(p + "SELECT o.ID, o.TOTAL\r\n  FROM ORDERS o -- open ones\r\n WHERE o.REGION IN (" +
                std::to_string(serial % 7) + ", 9) AND o.ID > " + std::to_string(serial) +
                Millis(random));
    g.push_back(p + "DESCRIBE:" + Millis(random));
    g.push_back(
        p + "name=ID,objid=101,dsntype=INTEGER,len=4,type=LONG,qxt=5,dbt=1,ct=1,prec=10,scale=0");
    // Writes 0 to 5 rows, counting down: with serial 40 and two rows, the IDs are 42 and 41 and
    // the totals 12.50 and 11.50.
    for (unsigned row = random() % 6; row > 0; --row) {
      g.push_back(p + "FETCH NEXT:" + Millis(random));
      g.push_back(p + "\tID=" + std::to_string(serial + row) + "\tTOTAL=1" + std::to_string(row) +
                  ".50");
    }
    g.push_back(p + "FETCH NEXT:" + Millis(random));
    // The prefix stands alone on its line and the error follows on a line without one, so both
    // have to be in the same group.
    g.push_back(p + "\r\n Error 100 ");
  } else if (kind < 7) {
    // A statement that fails.
    c.prepared = false;
    g.push_back(p + "PREPARE:");
    g.push_back(p + "SELECT * FROM NOPE WHERE A = 'x''" + std::to_string(serial) + "'" +
                Millis(random));
    g.push_back(p + "EXECUTE:" + Millis(random));
    // Its text of several lines, as some drivers give it.
    g.push_back(p + "\r\n Error -1 (rc 942) : table or view does not exist : NOPE\r\nDETAIL: in " +
                std::to_string(serial % 3) + "\r\nError while executing the query");
  } else if (kind < 9) {
    // A request whose line another connection cut in two.
    g.push_back(p + "COMMIT:");
    // The request is written again in full. As the two lines are separate groups, lines of other
    // connections can fall between them.
    g.push_back(p + "COMMIT:(DBI_COMMIT)" + Millis(random));
  } else if (random() % 3 == 0) {
    // Once closed, the connection's next piece of work is a new banner and CONNECT under the same
    // prefix.
    g.push_back(p + "DISCONNECT:" + Millis(random));
    g.push_back(p + "SHUTDOWN DATABASE INTERFACE:" + Millis(random));
    c.open = false;
  } else {
    g.push_back(p + "ROLLBACK:" + Millis(random));
  }
}

}  // namespace

std::string BusyTrace(unsigned seed, std::size_t bytes) {
  std::mt19937 random(seed);
  std::vector<BusyConnection> connections(12);
  for (std::size_t i = 0; i < connections.size(); ++i) {
    char prefix[24];
    // The addresses lie 0x400 apart: (3012ab40), (3012af40), (3012b340) and so on.
    std::snprintf(prefix, sizeof prefix, "(%x): ", static_cast<unsigned>(0x3012ab40 + i * 0x400));
    connections[i].prefix = prefix;
  }
  std::string trace;
  std::uint64_t serial = 0;
  // The pick draws a limit from 1 to 12 and then an index below it, so the first connection gets
  // about 26% of the turns and the last 1 in 144. The loop ends with the group that reaches
  // `bytes`, which may leave connections in the middle of their work.
  while (trace.size() < bytes) {
    // Some connections are busier than others.
    BusyConnection& c = connections[random() % (1 + random() % connections.size())];
    // QueueWork adds at least one group on every path, so the access below stays in range after a
    // refill.
    if (c.next == c.groups.size()) {
      c.groups.clear();
      c.next = 0;
      QueueWork(random, c, serial);
    }
    trace += "\r\n" + c.groups[c.next++];
  }
  return trace + "\r\n";
}

#ifndef _WIN32
void WriteLongTrace(int fd, std::size_t total) {
  std::mt19937 random(5);
  std::size_t written = 0;
  std::string chunk;
  std::uint64_t serial = 0;
  while (written < total) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      const unsigned connection = random() % 10;
      // The address is written in decimal digits: connection 0 is (806529856), connection 1 is
      // (806530880).
      const std::string prefix = "\r\n(" + std::to_string(0x3012ab40 + connection * 0x400) + "): ";
      // Counted before the line is built: the order in which the operands
      // of one expression are evaluated is the compiler's to choose.
      const std::string id = std::to_string(++serial);
      chunk += prefix + "PREPARE:" + prefix + "SELECT C" + std::to_string(random() % 100) +
               " FROM T WHERE ID = " + id + " AND NAME = 'n" + id + "' (0.042 MilliSeconds)";
      for (unsigned row = random() % 5; row > 0; --row) {
        chunk += prefix + "FETCH NEXT: (0." + std::to_string(100 + random() % 900) +
                 " MilliSeconds)" + prefix + "\tID=" + std::to_string(serial) + "\tNAME=n" +
                 std::to_string(serial);
      }
      if (random() % 50 == 0)
        chunk += prefix + "\r\n Error -1 (rc " + std::to_string(random() % 20) + ") : failed";
      if (random() % 100 == 0) chunk += "\r\ngarbage " + std::to_string(serial);
    }
    // Only the first chunk gets the long line. It counts towards `total`, so any smaller total
    // above zero still yields this whole chunk.
    if (written == 0) chunk += "\r\n" + std::string(40u << 20, 'y');
    // A write may take fewer bytes than offered, as pipes do, so the rest is offered again from
    // `at`.
    for (std::size_t at = 0; at < chunk.size();) {
      const ssize_t count = write(fd, chunk.data() + at, chunk.size() - at);
      if (count <= 0) return;
      at += static_cast<std::size_t>(count);
    }
    written += chunk.size();
  }
}

namespace {

// Writes all of `bytes`; returns false when the reader has gone.
bool WriteAll(int fd, const std::string& bytes) {
  // For a pipe whose reader has closed, write returns -1 only where SIGPIPE is ignored or handled;
  // by default the signal ends the process.
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t count = write(fd, bytes.data() + at, bytes.size() - at);
    if (count <= 0) return false;
    at += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

void WriteLongTextsTrace(int fd) {
  const std::string filler(1 << 20, 'x');
  const std::string a = "\r\n(3012ab40): ";
  for (int group = 0; group < 100; ++group) {
    const std::string error = a + "COMMIT: (0.010 MilliSeconds)" + a + "\r\n Error -1 (rc " +
                              std::to_string(group) + ") : E" + std::to_string(group) + " " +
                              filler;
    // Each error is written twice with the same text, so every group has two members; the number
    // in the text keeps the 100 groups apart.
    if (!WriteAll(fd, error + error)) return;
  }
  for (int statement = 0; statement < 50; ++statement) {
    // A text of many lines, as long texts are written.
    std::string text = a + "PREPARE:" + a + "SELECT C" + std::to_string(statement);
    // Each line adds 6 bytes of line end and comma and 1018 of filler, so 1024 lines make exactly
    // 1 MiB.
    for (int line = 0; line < 1024; ++line) text += "\r\n  , " + filler.substr(0, 1018);
    if (!WriteAll(fd,
                  text + " FROM T (0.020 MilliSeconds)" + a + "FETCH NEXT: (0.010 MilliSeconds)"))
      return;
  }
  for (int connection = 0; connection < 50; ++connection) {
    const std::string c = "\r\n(" + std::to_string(0x4a1000 + connection) + "): ";
    std::string lines = c + "CONNECT TO " + filler + ":" + c + "USERID=u (0.100 MilliSeconds)" + c +
                        "PREPARE WITH BIND VARIABLES:" + c + "INSERT INTO T VALUES (?)";
    // Each bind line takes 137 bytes with its line end and prefix, 100 of them the value, so 8192
    // lines come to a little over 1 MiB.
    for (int bind = 0; bind < 8192; ++bind)
      lines += c + "VCHAR Length=100 ID=P *" + filler.substr(0, 100) + "*";
    // Nothing more is written for this address, so no later line of the connection ends the error
    // text.
    lines += c + "EXECUTE: (0.050 MilliSeconds)" + c + "\r\n Error -1  : F " + filler;
    if (!WriteAll(fd, lines)) return;
  }
  WriteAll(fd, "\r\n");
}

void WriteDistinctStatements(int fd, std::size_t count) {
  std::string chunk;
  // The inner loop advances i. It runs at least once each time round, as the chunk has just been
  // emptied, so the outer loop always ends.
  for (std::size_t i = 0; i < count;) {
    chunk.clear();
    for (; i < count && chunk.size() < (1 << 20); ++i) {
      // The number is part of the table's name, not a literal, so the statements stay different
      // even when literals are left out of the comparison.
      chunk += "\r\n(3012ab40): PREPARE:\r\n(3012ab40): SELECT NAME FROM EMP_" + std::to_string(i) +
               " WHERE ID = 1 (0.042 MilliSeconds)";
    }
    if (!WriteAll(fd, chunk)) return;
  }
  WriteAll(fd, "\r\n");
}
#endif

}  // namespace qxtrace
