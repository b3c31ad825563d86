#pragma once
// The host's side of the benchmark: one connection's request block with the
// records it points to (connection texts, statements, two described results
// of ten columns with twenty rows of values and indicators each), and the
// request sequences of the workloads. The host fills in every result itself,
// so the driver has nothing to do.
//
// Used on one thread. The records live as long as the session object.

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

typedef int32_t(__stdcall* RequestEntry)(void* requestBlock);

enum class SessionKind {
  // Connect; 100 times prepare, describe 10 columns, fetch 20 rows, get
  // affected rows, commit; disconnect; shut down. The columns are order
  // lines: numbers, decimals, two date-times and short texts.
  Reference,
  // Connect; 100 times prepare, execute; disconnect; shut down.
  StatementOnly,
  // The reference session's requests on a result of three date-time
  // columns among ten and texts of 25 to 90 bytes: deliveries.
  DateTimes,
  // The statement-only session's requests with statements of 6,000, 20,000
  // and 64,000 bytes in turn (LongStatementText), longer than the module's
  // output buffer.
  LongStatements,
};

// A statement of at least `length` bytes: the order lines' query with a
// list of order numbers from 1000 on.
std::string LongStatementText(size_t length);

// Called after every statement of a session, with its number (0 first).
typedef void (*StatementObserver)(int statement, void* context);

class BenchSession {
 public:
  enum { kStatements = 100, kColumns = 10, kRows = 20 };
  // What the host describes of a column.
  struct ColumnShape;

  BenchSession();
  BenchSession(const BenchSession&) = delete;
  BenchSession& operator=(const BenchSession&) = delete;

  // Sends every request of one session of `kind` to `entry`, in order.
  // Returns the number of requests sent.
  int Play(RequestEntry entry, SessionKind kind, StatementObserver observer = 0,
           void* observerContext = 0);

  // Returns the number of requests in a session of `kind`.
  static int RequestCount(SessionKind kind);

  // The request block, as the entry receives it.
  unsigned char* Block() { return block_.data(); }

  // Puts `command` in the block, with the statement and the described
  // columns of `kind`, and, for a fetch, shows row `row` (0 to 19) in the
  // column descriptors; for GET AFFECTED ROWS the count of rows.
  void Prepare(int32_t command, int row, SessionKind kind = SessionKind::Reference);

 private:
  // One described result: the statement that selects it, its host list of
  // column descriptors and the values of its rows.
  struct Result {
    const char* statement;
    unsigned char* columnList;
    std::vector<unsigned char*> columns;
    // Row r, column c: the value at cells[r][c], its indicator at indicators[r][c].
    std::vector<std::vector<unsigned char*>> cells;
    std::vector<std::vector<int32_t*>> indicators;
  };

  int Send(RequestEntry entry, int32_t command);
  void Use(const Result& result);
  void ShowRow(const Result& result, int row);
  void BuildColumns(Result& result, const ColumnShape* shapes);
  void BuildOrderRows(Result& result);
  void BuildDeliveryRows(Result& result);
  const char* Keep(const std::string& text);
  unsigned char* Record(size_t size);
  const Result& ResultOf(SessionKind kind) const;

  std::vector<unsigned char> block_;
  std::deque<std::vector<unsigned char>> records_;
  std::deque<std::string> texts_;
  Result orders_;
  Result deliveries_;
  std::vector<std::string> longStatements_;
};
