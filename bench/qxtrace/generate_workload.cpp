// Makes the benchmark's workload and writes it three ways: as the module
// traces it (every fetched row included), as a MySQL slow query log and as
// a PostgreSQL log of the form "%t [%p]: " (stderr), so that each tool reads
// the same statement executions in its own format.
//
// The workload: several hundred statement shapes over ten tables, with
// literals that vary, IN lists of varying length, statements of several
// lines with comments, log-normal durations, selects that fetch 1 to 200
// rows, changes followed by a commit, and many connections taking turns.
//
// usage: generate_workload EXECUTIONS FOLDER
//        generate_workload --fetch-heavy EXECUTIONS FOLDER
// Prints the number of statement executions, of requests and the total
// driver time, which qxtrace's report must give back.
//
// --fetch-heavy writes only a trace, workload-fetch.trace, of short lines:
// selects of one column that fetch 42 rows each (45 requests a statement),
// the shape of a trace that pages through a table, about 40 bytes a line.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// Both the shape list and the pick in main use this number, so a shape index stays within 0 to
// 399.
constexpr int kShapes = 400;
constexpr int kConnections = 48;

// Table indexes are drawn from 0 to 9 in two places with the count written out, so a table added
// or removed means changing both draws.
const char* const kTables[] = {"ORDERS",    "CUSTOMERS", "ITEMS", "INVOICES", "PAYMENTS",
                               "SHIPMENTS", "PRODUCTS",  "STOCK", "ACCOUNTS", "AUDIT_LOG"};
const char* const kColumns[] = {"ID",     "NAME",   "AMOUNT",   "CREATED",
                                "STATUS", "REGION", "OWNER_ID", "NOTE"};

// An output file written through a large buffer.
class Output {
 public:
  // Opens in binary mode so that the line breaks reach the file exactly as written. The folder
  // must exist already, because opening a file does not create it; a failed open ends the program.
  explicit Output(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) {
      std::perror(path.c_str());
      std::exit(1);
    }
    // The room beyond the flush size lets an append cross the limit without the buffer being
    // reallocated.
    buffer_.reserve(kFlush + 65536);
  }
  // Whatever is still in the buffer reaches the file only here, so an Output has to go out of
  // scope normally; std::exit does not destroy local objects.
  ~Output() {
    Flush();
    std::fclose(file_);
  }
  Output& operator<<(const char* text) {
    buffer_ += text;
    return Check();
  }
  Output& operator<<(const std::string& text) {
    buffer_ += text;
    return Check();
  }
  // Digits come out lowest first and are appended backwards: 507 is stored as 7, 0, 5. The do loop
  // makes zero print as one digit, and 24 places hold the 20 digits of the largest value.
  Output& operator<<(std::uint64_t value) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) buffer_ += digits[--n];
    return Check();
  }
  // Microseconds as milliseconds with three decimals.
  void Millis(std::uint64_t micros) {
    *this << micros / 1000;
    buffer_ += '.';
    // The padding keeps the zeros after the point: 20007 gives 20 and 7, written as 20.007.
    Padded(micros % 1000, 3);
  }
  // The width is a minimum, so a longer value is not cut. This appends without checking the
  // buffer's size; the next << does that.
  void Padded(std::uint64_t value, int width) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%0*" PRIu64, width, value);
    buffer_ += digits;
  }
  // Counts the bytes still in the buffer too, so the size can be reported before the file is
  // closed.
  std::uint64_t Written() const { return written_ + buffer_.size(); }

 private:
  static constexpr std::size_t kFlush = 1 << 22;
  Output& Check() {
    if (buffer_.size() >= kFlush) Flush();
    return *this;
  }
  void Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    written_ += buffer_.size();
    buffer_.clear();
  }
  std::FILE* file_;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

// A further select kind must also be added to IsSelect, or main would write it as a change with
// affected rows and a commit.
enum class Kind { kSelectById, kSelectRange, kSelectIn, kUpdate, kInsert, kDelete };

struct Shape {
  Kind kind;
  std::string table;
  std::vector<std::string> columns;
  bool multiLine;
  double medianMicros;  // of the statement's execute
};

struct Connection {
  std::string prefix;  // "\r\n(addr): "
  // Written as the process id in the PostgreSQL log and as the connection id in the slow log.
  unsigned pid;
};

// All choices come from the caller's generator in a fixed order, so adding, removing or moving a
// draw changes the later shapes and the executions that follow them.
std::vector<Shape> MakeShapes(std::mt19937_64& random) {
  std::vector<Shape> shapes;
  std::uniform_int_distribution<int> table(0, 9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < kShapes; ++i) {
    Shape shape;
    const double pick = unit(random);
    // The limits are cumulative: 25% by key, 20% range, 15% IN, 18% update, 14% insert and 8%
    // delete. A pick of 0.70 is an update.
    shape.kind = pick < 0.25   ? Kind::kSelectById
                 : pick < 0.45 ? Kind::kSelectRange
                 : pick < 0.60 ? Kind::kSelectIn
                 : pick < 0.78 ? Kind::kUpdate
                 : pick < 0.92 ? Kind::kInsert
                               : Kind::kDelete;
    shape.table = kTables[table(random)];
    // Each shape selects its own set of columns, so shapes differ.
    const int count = 2 + static_cast<int>(random() % 5);
    // Steps of 3 around 8 names do not repeat within the 2 to 6 columns taken. Shape 1 with four
    // columns gets indexes 1, 4, 7 and 2.
    for (int c = 0; c < count; ++c) shape.columns.push_back(kColumns[(i + c * 3) % 8]);
    // The shape's number in the column name makes the text of every seventh shape unlike any
    // other.
    if (i % 7 == 0) shape.columns.push_back("C" + std::to_string(i));
    shape.multiLine = random() % 5 == 0;
    // Spreads the medians evenly on a logarithmic scale from 40 to 20000 microseconds, so short
    // statements are as well represented as long ones. A draw of 0.5 gives about 894.
    shape.medianMicros = std::exp(std::log(40.0) + unit(random) * std::log(20000.0 / 40.0));
    shapes.push_back(shape);
  }
  return shapes;
}

std::string ColumnList(const Shape& shape) {
  std::string list;
  for (std::size_t i = 0; i < shape.columns.size(); ++i) {
    if (i > 0) list += ", ";
    list += shape.columns[i];
  }
  return list;
}

// One execution's statement text, with its literals.
std::string StatementText(const Shape& shape, std::mt19937_64& random, const char* lineBreak) {
  // A shape on one line gets a space wherever a shape of several lines gets a break, so both share
  // the code below.
  const std::string br = shape.multiLine ? std::string(lineBreak) : std::string(" ");
  // Drawn for every kind, also for those without a key in their text.
  const std::uint64_t id = random() % 10000000;
  std::string text;
  switch (shape.kind) {
    case Kind::kSelectById:
      // The -- comment runs to the end of its line, so it is added only when a real break follows;
      // on a single line it would swallow the WHERE clause.
      text = "SELECT " + ColumnList(shape) + br + "FROM " + shape.table +
             (shape.multiLine ? " -- by key" + br : br) + "WHERE ID = " + std::to_string(id);
      break;
    case Kind::kSelectRange:
      // The fixed digits keep the date valid: months run from 01 to 09 and days from 10 to 18, as
      // in '2024-03-17'.
      text = "SELECT " + ColumnList(shape) + br + "FROM " + shape.table + br +
             "WHERE CREATED >= '2024-0" + std::to_string(1 + random() % 9) + "-1" +
             std::to_string(random() % 9) + "'" + br +
             (shape.multiLine ? "/* newest first */ " : "") + "AND STATUS = '" +
             (random() % 2 ? "OPEN" : "HELD") + "' ORDER BY CREATED DESC";
      break;
    case Kind::kSelectIn: {
      text = "SELECT " + ColumnList(shape) + br + "FROM " + shape.table + br + "WHERE REGION IN (";
      // The list holds 1 to 20 values, so one shape yields texts that differ in length as well as
      // in literals.
      const int values = 1 + static_cast<int>(random() % 20);
      for (int v = 0; v < values; ++v) text += (v > 0 ? ", " : "") + std::to_string(random() % 500);
      text += ")";
      break;
    }
    case Kind::kUpdate:
      // Sets the shape's second column; the remainder keeps the index valid even for a shape with
      // a single column.
      text = "UPDATE " + shape.table + " SET " + shape.columns[1 % shape.columns.size()] + " = '" +
             std::to_string(random() % 100000) +
             "', AMOUNT = " + std::to_string(random() % 100000) + "." +
             std::to_string(random() % 100) + br + "WHERE ID = " + std::to_string(id);
      break;
    case Kind::kInsert:
      text = "INSERT INTO " + shape.table + " (" + ColumnList(shape) + ")" + br + "VALUES (";
      for (std::size_t v = 0; v < shape.columns.size(); ++v) {
        // Values alternate by position, numbers at even ones and quoted texts at odd ones: 123,
        // 'v456', 789.
        text += (v > 0 ? ", " : "") + (v % 2 == 0 ? std::to_string(random() % 1000000)
                                                  : "'v" + std::to_string(random() % 100000) + "'");
      }
      text += ")";
      break;
    case Kind::kDelete:
      text = "DELETE FROM " + shape.table + br + "WHERE ID = " + std::to_string(id) +
             (shape.multiLine ? br + "-- only the one row" : std::string());
      break;
  }
  return text;
}

// The text with each line break replaced by `lineBreak`.
std::string Replaced(const std::string& text, const char* lineBreak) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += lineBreak;
    else
      out += c;
  }
  return out;
}

bool IsSelect(Kind kind) {
  return kind == Kind::kSelectById || kind == Kind::kSelectRange || kind == Kind::kSelectIn;
}

// Rows counts fetched rows only, without the last fetch that finds the end, while requests and
// micros include that fetch.
struct Totals {
  std::uint64_t executions = 0;
  std::uint64_t requests = 0;
  std::uint64_t micros = 0;
  std::uint64_t rows = 0;
};

}  // namespace

// The fetch-heavy trace: each execution prepares a select of one column
// (its text with its literal), executes it, describes its column and
// fetches 41 rows and the end of the rows.
int WriteFetchHeavy(std::uint64_t executions, const std::string& folder) {
  // The fixed seed makes runs with the same number of executions repeat the same trace.
  std::mt19937_64 random(2406);
  std::vector<std::string> prefixes;
  for (int c = 0; c < kConnections; ++c) {
    char prefix[32];
    // Connections lie 0x400 apart, so each has its own address: 3012ab40, 3012af40 and so on. A
    // prefix takes 14 characters.
    std::snprintf(prefix, sizeof prefix, "\r\n(%x): ", 0x3012ab40u + c * 0x400u);
    prefixes.push_back(prefix);
  }
  Output trace(folder + "/workload-fetch.trace");
  Totals totals;
  // Ends a request's title with its time and adds it to the totals in one step, so the printed
  // sums match what the trace holds.
  const auto timing = [&](std::uint64_t micros) {
    trace << " (";
    trace.Millis(micros);
    trace << " MilliSeconds)";
    totals.micros += micros;
    ++totals.requests;
  };
  for (const std::string& p : prefixes) {
    trace << "\r\n/*---------------------------------------------------*/\r\n"
          << "/*                 QX Virtual Machine  9.0.3         */\r\n"
          << "/*---------------------------------------------------*/" << p
          << "CONNECT TO TRACE ODBC:" << p << "USERID=app";
    timing(1250);
  }
  // Each pass makes 45 requests: prepare, execute, describe and 42 fetches. With a connect and a
  // shutdown for each of 48 connections, 10 executions give 546 requests and 410 rows.
  for (std::uint64_t n = 0; n < executions; ++n) {
    const std::string& p = prefixes[random() % kConnections];
    const char* table = kTables[random() % 10];
    trace << p << "PREPARE:" << p << "SELECT ID FROM " << table
          << " WHERE OWNER_ID = " << random() % 100000;
    timing(20 + random() % 40);
    trace << p << "EXECUTE:";
    timing(40 + random() % 2000);
    trace << p << "DESCRIBE:";
    timing(5 + random() % 20);
    trace << p
          << "name=ID,objid=101,dsntype=INTEGER,len=4,type=LONG,qxt=2,dbt=2,ct=1,prec=10,scale=0";
    for (int row = 0; row < 41; ++row) {
      trace << p << "FETCH NEXT:";
      timing(1 + random() % 30);
      trace << p << "\tID=" << random() % 10000000 << "\tQTY=" << random() % 1000;
    }
    // The fetch that meets the end of the rows is timed as a request but adds no row.
    trace << p << "FETCH NEXT:";
    timing(1 + random() % 10);
    trace << p << "\r\n Error 100 ";
    ++totals.executions;
    totals.rows += 41;
  }
  for (const std::string& p : prefixes) {
    trace << p << "SHUTDOWN DATABASE INTERFACE:";
    timing(100);
  }
  std::printf("executions %" PRIu64 "\nrequests %" PRIu64 "\ntotal_micros %" PRIu64
              "\nrows %" PRIu64 "\ntrace_bytes %" PRIu64 "\n",
              totals.executions, totals.requests, totals.micros, totals.rows, trace.Written());
  return 0;
}

int main(int argc, char** argv) {
  // An execution count that is not a number reads as 0, which leaves only the connects and
  // shutdowns in the trace.
  if (argc == 4 && std::strcmp(argv[1], "--fetch-heavy") == 0)
    return WriteFetchHeavy(std::strtoull(argv[2], nullptr, 10), argv[3]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: generate_workload [--fetch-heavy] EXECUTIONS FOLDER\n");
    return 2;
  }
  const std::uint64_t executions = std::strtoull(argv[1], nullptr, 10);
  const std::string folder = argv[2];
  std::mt19937_64 random(1309);
  const std::vector<Shape> shapes = MakeShapes(random);
  std::vector<Connection> connections;
  for (int c = 0; c < kConnections; ++c) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "\r\n(%x): ", 0x3012ab40u + c * 0x400u);
    connections.push_back({prefix, 4100u + static_cast<unsigned>(c)});
  }

  Output trace(folder + "/workload.trace");
  Output slow(folder + "/workload-slow.log");
  Output pg(folder + "/workload-pg.log");
  slow << "/usr/sbin/mysqld, Version: 8.0.36 (MySQL Community Server - GPL). started with:\n"
       << "Tcp port: 3306  Unix socket: /var/run/mysqld/mysqld.sock\n"
       << "Time                 Id Command    Argument\n";
  for (const Connection& connection : connections) {
    trace << "\r\n/*---------------------------------------------------*/\r\n"
          << "/*                 QX Virtual Machine  9.0.3         */\r\n"
          << "/*---------------------------------------------------*/" << connection.prefix
          << "CONNECT TO TRACE ODBC:" << connection.prefix << "USERID=app (1.250 MilliSeconds)";
  }

  std::normal_distribution<double> spread(0.0, 0.8);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Totals totals;
  // The connect lines above carry their time as fixed text and bypass timing, so their requests
  // and 1250 microseconds each are counted here. Change the text and this sum together.
  totals.requests = kConnections;
  totals.micros = kConnections * 1250;
  std::uint64_t clockMicros = 1718272800ull * 1000000ull;
  // Multiplies the median by a log-normal factor, so about two thirds of the results lie between
  // the median divided by 2.2 and the median times 2.2. Results under one microsecond become 1.
  const auto duration = [&](double median) {
    const double value = median * std::exp(spread(random));
    return static_cast<std::uint64_t>(value < 1.0 ? 1.0 : value);
  };
  const auto timing = [&](std::uint64_t micros) {
    trace << " (";
    trace.Millis(micros);
    trace << " MilliSeconds)";
    totals.micros += micros;
    ++totals.requests;
  };

  for (std::uint64_t n = 0; n < executions; ++n) {
    // The power favours low indexes, so some shapes run far more often than others: a draw of 0.5
    // becomes 0.33 and picks shape 131. The remainder guards against a draw that rounds up to 1.
    const Shape& shape =
        shapes[static_cast<std::size_t>(std::pow(unit(random), 1.6) * kShapes) % kShapes];
    const Connection& connection = connections[random() % kConnections];
    const std::string& p = connection.prefix;
    // One text with its literals, written with each format's line breaks.
    const std::string plain = StatementText(shape, random, "\n");
    const std::string text = Replaced(plain, "\r\n");
    std::uint64_t statementMicros = 0;
    std::uint64_t rows = 0;
    // Also adds the time to the statement's own sum, which the two other logs report as its
    // duration.
    const auto request = [&](std::uint64_t micros) {
      timing(micros);
      statementMicros += micros;
    };

    trace << p << "PREPARE:" << p << text;
    // Preparing takes a twentieth of the execute's median plus 20 microseconds: 70 for a median of
    // 1000.
    request(duration(shape.medianMicros * 0.05 + 20));
    if (IsSelect(shape.kind)) {
      trace << p << "EXECUTE:";
      request(duration(shape.medianMicros));
      trace << p << "DESCRIBE:";
      request(duration(15));
      for (const std::string& column : shape.columns) {
        trace << p << "name=" << column
              << ",objid=101,dsntype=VARCHAR,len=20,type=VCHAR,qxt=2,dbt=2,ct=1,prec=20,scale=0";
      }
      // Every select describes this extra column, and each fetched row below ends with its value,
      // though the statement text does not name it.
      trace << p
            << "name=UPDATED,objid=199,dsntype=TIMESTAMP,len=11,type=DATETIME,qxt=9,dbt=7,ct=9,"
               "prec=26,scale=6";
      // A select by key fetches one row. For the others, half the draws are even over 1 to 20, and
      // half are logarithmic up to 200, where 0.5 gives 14. The limits below catch rounding at the
      // ends.
      rows = shape.kind == Kind::kSelectById
                 ? 1
                 : (unit(random) < 0.5
                        ? 1 + random() % 20
                        : static_cast<std::uint64_t>(std::exp(unit(random) * std::log(200.0))));
      if (rows < 1) rows = 1;
      if (rows > 200) rows = 200;
      for (std::uint64_t r = 0; r < rows; ++r) {
        trace << p << "FETCH NEXT:";
        request(duration(8));
        trace << p;
        for (const std::string& column : shape.columns) {
          trace << "\t" << column << "=";
          if (column == "ID" || column == "OWNER_ID" || column == "REGION")
            trace << random() % 10000000;
          else if (column == "AMOUNT")
            trace << random() % 100000 << ".50";
          else if (column == "CREATED")
            trace << "03-12-2024 15:04:05:000250";
          else if (column == "STATUS")
            trace << (r % 3 ? "OPEN" : "HELD");
          else
            trace << "a text value of the column, " << random() % 100000;
        }
        trace << "\tUPDATED=03-12-2024 15:04:05:000250";
      }
      // The closing fetch counts towards the statement's time but not its rows, so a select of one
      // row makes five requests.
      trace << p << "FETCH NEXT:";
      request(duration(5));
      trace << p << "\r\n Error 100 ";
    } else {
      // A change makes four requests, but the commit goes through timing alone, so its time is in
      // the totals and not in the duration the other logs show.
      trace << p << "EXECUTE:";
      request(duration(shape.medianMicros));
      trace << p << "GET AFFECTED ROWS:";
      request(duration(4));
      trace << p << "^ 1 Rows Affected ";
      trace << p << "COMMIT:";
      timing(duration(300));  // a transaction request: its own title only
    }
    ++totals.executions;
    totals.rows += rows;

    // The same execution in the two logs of the other systems.
    clockMicros += 1 + random() % 2000;
    const std::uint64_t seconds = clockMicros / 1000000;
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc;
    // The stamps are marked Z and UTC, so the time must be broken down in UTC and not in the local
    // zone.
    gmtime_r(&when, &utc);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    slow << "# Time: " << stamp << ".";
    slow.Padded(clockMicros % 1000000, 6);
    slow << "Z\n# User@Host: app[app] @ localhost []  Id: "
         << static_cast<std::uint64_t>(connection.pid)
         << "\n# Query_time: " << statementMicros / 1000000 << ".";
    // Seconds with six decimals: 20007 microseconds become 0.020007.
    slow.Padded(statementMicros % 1000000, 6);
    slow << "  Lock_time: 0.000010 Rows_sent: " << rows << "  Rows_examined: " << rows
         << "\nSET timestamp=" << seconds << ";\n"
         << plain << ";\n";
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", &utc);
    // A statement of several lines continues on lines that start with a TAB.
    const std::string pgText = Replaced(plain, "\n\t");
    pg << stamp << " [" << static_cast<std::uint64_t>(connection.pid) << "]: LOG:  duration: ";
    pg.Millis(statementMicros);
    pg << " ms  statement: " << pgText << "\n";
  }
  // These requests belong to no statement; they add 48 requests and 4800 microseconds to the
  // totals.
  for (const Connection& connection : connections) {
    trace << connection.prefix << "SHUTDOWN DATABASE INTERFACE:";
    timing(100);
  }
  std::printf("executions %" PRIu64 "\nrequests %" PRIu64 "\ntotal_micros %" PRIu64
              "\nrows %" PRIu64 "\n",
              totals.executions, totals.requests, totals.micros, totals.rows);
  // The sizes are read while the files are still open; their last bytes are written when main
  // returns.
  std::printf("trace_bytes %" PRIu64 "\nslow_bytes %" PRIu64 "\npg_bytes %" PRIu64 "\n",
              trace.Written(), slow.Written(), pg.Written());
  return 0;
}
