/*
 * Acts as the host in front of the trace module: it builds one request block and two canned
 * results, then sends the block through a RequestEntry as a series of DBI commands. The
 * constructor makes the texts, descriptors, cells and indicators once, and the block and
 * descriptors hold raw pointers into that storage. Playing a session afterwards only moves
 * pointers and overwrites fields, so little of the session's own work falls into a timing. Play
 * runs a whole session in order, while Prepare sets the block up for a single command and leaves
 * the sending to the caller. Both change the same block and descriptors, so one session object
 * serves one request at a time.
 */
#include "bench_session.h"

#include <stdio.h>
#include <string.h>

#include "host_control.h"
#include "host_layout.h"

namespace {

// DBI commands of the sessions that the module's header does not name.
enum : int32_t {
  kCommit = 1,
  kDisconnect = 4,
  kExecute = 5,
};

// Host type codes of the result columns.
enum : uint32_t { kChar = 1, kVchar = 2, kDecimal = 4, kLong = 5, kInt = 6, kDateTime = 9 };

}  // namespace

// One column as the descriptors present it. The tables below fill it by position, and a column's
// index there is also its case number in the matching row builder, so both must change together.
// The bytes a builder writes must suit hostType: a kInt column gets two bytes, a kLong column
// four.
struct BenchSession::ColumnShape {
  const char* name;
  const char* dsnType;
  uint32_t hostType;
  int32_t length;
  uint32_t dbmsType;
  uint32_t precision;
  uint32_t scale;
};

namespace {

// A typical order line: every kind of value the trace renders, twice over.
const BenchSession::ColumnShape kOrderShapes[BenchSession::kColumns] = {
    {"ORDER_ID", "integer", kLong, 4, 4, 10, 0},
    {"CUSTOMER", "varchar", kVchar, 40, 12, 40, 0},
    {"STATUS", "char", kChar, 8, 1, 8, 0},
    {"QUANTITY", "smallint", kInt, 2, 5, 5, 0},
    {"UNIT_PRICE", "decimal", kDecimal, 10, 3, 10, 2},
    {"ORDERED_AT", "datetime", kDateTime, 26, 93, 26, 6},
    {"NOTE", "varchar", kVchar, 60, 12, 60, 0},
    {"TOTAL", "decimal", kDecimal, 12, 3, 12, 2},
    {"LINE_NO", "smallint", kInt, 2, 5, 5, 0},
    {"SHIPPED_AT", "datetime", kDateTime, 26, 93, 26, 6},
};

// The column order is that of kOrderShapes, and the key range starts at 1000 like the ids
// BuildOrderRows makes.
const char kOrderStatement[] =
    "SELECT ORDER_ID, CUSTOMER, STATUS, QUANTITY, UNIT_PRICE, ORDERED_AT, NOTE, TOTAL, "
    "LINE_NO, SHIPPED_AT FROM ORDER_LINES WHERE ORDER_ID BETWEEN 1000 AND 1019";

// A delivery: three date-times and four texts of 25 to 90 bytes.
const BenchSession::ColumnShape kDeliveryShapes[BenchSession::kColumns] = {
    {"DELIVERY_ID", "integer", kLong, 4, 4, 10, 0},
    {"CONSIGNEE", "varchar", kVchar, 80, 12, 80, 0},
    {"ORDERED_AT", "datetime", kDateTime, 26, 93, 26, 6},
    {"ADDRESS", "varchar", kVchar, 120, 12, 120, 0},
    {"PROMISED_AT", "datetime", kDateTime, 26, 93, 26, 6},
    {"CARRIER", "char", kChar, 40, 1, 40, 0},
    {"WEIGHT_KG", "decimal", kDecimal, 10, 3, 10, 2},
    {"SHIPPED_AT", "datetime", kDateTime, 26, 93, 26, 6},
    {"INSTRUCTIONS", "varchar", kVchar, 200, 12, 200, 0},
    {"PARCELS", "smallint", kInt, 2, 5, 5, 0},
};

// Lists its columns in the order of kDeliveryShapes; the ids start at 5000, as in
// BuildDeliveryRows.
const char kDeliveryStatement[] =
    "SELECT DELIVERY_ID, CONSIGNEE, ORDERED_AT, ADDRESS, PROMISED_AT, CARRIER, WEIGHT_KG, "
    "SHIPPED_AT, INSTRUCTIONS, PARCELS FROM DELIVERIES WHERE DELIVERY_ID BETWEEN 5000 AND 5019";

// A host date-time: microseconds, year - 1900, month 0-11, day, hour,
// minute, second.
void PutDateTime(unsigned char* cell, int year, int month, int day, int hour, int minute,
                 int second, uint32_t microseconds) {
  // Callers pass the calendar year and a month from 1 to 12; the shift to the host's form happens
  // here. December 2024 is stored as year 124, month 11.
  PutInt(cell, DateTimeField::Microseconds, static_cast<int32_t>(microseconds));
  PutInt16(cell, DateTimeField::Year, static_cast<int16_t>(year - 1900));
  cell[DateTimeField::Month] = static_cast<unsigned char>(month - 1);
  cell[DateTimeField::Day] = static_cast<unsigned char>(day);
  cell[DateTimeField::Hour] = static_cast<unsigned char>(hour);
  cell[DateTimeField::Minute] = static_cast<unsigned char>(minute);
  cell[DateTimeField::Second] = static_cast<unsigned char>(second);
}

// Cuts a text that does not fit and always ends it with a zero byte, so room must be the full size
// of the cell.
void PutText(unsigned char* cell, size_t room, const char* text) {
  snprintf(reinterpret_cast<char*>(cell), room, "%s", text);
}

}  // namespace

// Returns at least length characters, a few more when the last id overshoots.
std::string LongStatementText(size_t length) {
  std::string text =
      "SELECT ORDER_ID, CUSTOMER, STATUS, QUANTITY, UNIT_PRICE, ORDERED_AT, NOTE, TOTAL, "
      "LINE_NO, SHIPPED_AT FROM ORDER_LINES WHERE ORDER_ID IN (1000";
  // The 1 stands for the closing parenthesis added after the loop. For 6000 the opening text has
  // 142 characters and each four-digit id adds 6, so 977 ids are appended, up to 1977, and the
  // result has 6005 characters.
  for (int id = 1001; text.size() + 1 < length; ++id) text += ", " + std::to_string(id);
  return text + ")";
}

// The block starts zeroed, so a field not set here or by a later request reads as 0. Because the
// block points into this object's own storage, a copied session would still refer to the texts and
// records of the first.
BenchSession::BenchSession() : block_(kRequestBlockSize, 0), orders_(), deliveries_() {
  unsigned char* block = block_.data();
  PutInt(block, BlockField::HostHeap, 0x5EED0001);
  // Copies eleven characters and the terminating zero.
  memcpy(block + BlockField::DbmsName, "TRACE BENCH", 12);
  PutPointer(block, BlockField::UserId, Keep("bench"));
  PutPointer(block, BlockField::Database, Keep("ORDERS"));
  PutPointer(block, BlockField::Server, Keep("dbhost01"));
  PutPointer(block, BlockField::DbParm, Keep("DisableBind=1,StaticBind=0"));
  orders_.statement = kOrderStatement;
  BuildColumns(orders_, kOrderShapes);
  BuildOrderRows(orders_);
  deliveries_.statement = kDeliveryStatement;
  BuildColumns(deliveries_, kDeliveryShapes);
  BuildDeliveryRows(deliveries_);
  // Filled completely before any pointer is taken: Play hands out c_str() of these strings, which
  // a later push_back could invalidate.
  for (size_t length : {6000u, 20000u, 64000u})
    longStatements_.push_back(LongStatementText(length));
  Use(orders_);
}

// Stores a text for the life of the session and returns a pointer that goes into the block or a
// descriptor. texts_ must therefore keep its elements in place as it grows, since a short string
// can hold its characters inside the string object itself.
const char* BenchSession::Keep(const std::string& text) {
  texts_.push_back(text);
  return texts_.back().c_str();
}

// Hands out zeroed memory owned by the session. The pointers stay in use in lists, cells and
// indicators, so a record must not be resized or dropped while the session lives.
unsigned char* BenchSession::Record(size_t size) {
  records_.emplace_back(size, 0);
  return records_.back().data();
}

// Value and Indicator are not set here: they stay null until ShowRow points them at a row, which
// must happen before a fetch is sent.
void BenchSession::BuildColumns(Result& result, const ColumnShape* shapes) {
  // The host list: header, then one node per descriptor.
  result.columnList = Record(HostList::HeaderSize);
  unsigned char* previous = 0;
  for (int c = 0; c < kColumns; ++c) {
    const ColumnShape& shape = shapes[c];
    unsigned char* descriptor = Record(ColumnField::Size);
    PutPointer(descriptor, ColumnField::Name, Keep(shape.name));
    PutInt(descriptor, ColumnField::ObjectId, 7000 + c);
    PutPointer(descriptor, ColumnField::TypeText, Keep(shape.dsnType));
    PutInt(descriptor, ColumnField::Length, shape.length);
    PutInt(descriptor, ColumnField::DbmsType, static_cast<int32_t>(shape.dbmsType));
    PutInt(descriptor, ColumnField::HostType, static_cast<int32_t>(shape.hostType));
    PutInt(descriptor, ColumnField::ColumnNumber, 0);
    PutInt(descriptor, ColumnField::Scale, static_cast<int32_t>(shape.scale));
    PutInt(descriptor, ColumnField::Precision, static_cast<int32_t>(shape.precision));
    result.columns.push_back(descriptor);

    unsigned char* node = Record(HostList::NodeSize);
    PutPointer(node, HostList::NodeElement, descriptor);
    // The first node hangs on the header, each later one on the node before it. The last node's
    // next pointer stays zero from Record and ends the chain.
    if (previous == 0) {
      PutPointer(result.columnList, HostList::First, node);
    } else {
      PutPointer(previous, HostList::NodeNext, node);
    }
    PutPointer(result.columnList, HostList::Last, node);
    previous = node;
  }
  PutInt(result.columnList, HostList::Count, kColumns);
}

// Every value is computed from the row number, so each run and each session traces the same bytes.
void BenchSession::BuildOrderRows(Result& result) {
  static const char* const kCustomers[] = {"Harbour Supplies Ltd", "Northwind Traders",
                                           "Kestrel & Sons", "Blue Lagoon Imports"};
  static const char* const kStatus[] = {"OPEN", "SHIPPED", "BILLED", "HELD"};
  result.cells.assign(kRows, std::vector<unsigned char*>(kColumns, 0));
  result.indicators.assign(kRows, std::vector<int32_t*>(kColumns, 0));
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      unsigned char* cell = Record(64);
      int32_t* indicator = reinterpret_cast<int32_t*>(Record(sizeof(int32_t)));
      char text[64];
      switch (c) {
        case 0:
          PutInt(cell, 0, 1000 + r);
          break;
        case 1:
          PutText(cell, 64, kCustomers[r % 4]);
          break;
        case 2:
          PutText(cell, 64, kStatus[r % 4]);
          break;
        case 3: {
          // Runs from 1 to 40: row 3 gives 22, row 6 gives 3. Copied as two bytes to match the
          // column's length of 2.
          int16_t quantity = static_cast<int16_t>(1 + (r * 7) % 40);
          memcpy(cell, &quantity, 2);
          break;
        }
        case 4:
          // Row 3 gives 36 and 111 % 100, so "36.11"; the text is then converted to the host's
          // decimal form in the cell.
          snprintf(text, sizeof text, "%d.%02d", 3 + r * 11, (r * 37) % 100);
          QxvmStubMakeDecimal(cell, text);
          break;
        case 5:
        case 9:
          // Both date columns of a row get the same moment, so they differ only where SHIPPED_AT
          // is NULL. The day is r + 1 without a wrap, so kRows must stay small enough for the day
          // to exist in its month.
          PutDateTime(cell, 2024, r % 12 + 1, r + 1, (8 + r) % 24, (r * 13) % 60, (r * 29) % 60,
                      (r * 12345u) % 1000000u);
          break;
        case 6:
          snprintf(reinterpret_cast<char*>(cell), 64, "deliver to gate %d, call ahead", r + 1);
          break;
        case 7:
          // The whole part is that of the unit price times the quantity, the cents follow their
          // own series: row 1 gives 14 * 8 and 53, so "112.53".
          snprintf(text, sizeof text, "%d.%02d", (3 + r * 11) * (1 + (r * 7) % 40), (r * 53) % 100);
          QxvmStubMakeDecimal(cell, text);
          break;
        case 8: {
          int16_t line = static_cast<int16_t>(r + 1);
          memcpy(cell, &line, 2);
          break;
        }
      }
      // A NULL here and there: some notes, some unshipped lines, one status.
      bool isNull = (c == 6 && r % 3 == 1) || (c == 9 && r % 4 == 3) || (c == 2 && r == 7);
      *indicator = isNull ? -1 : 0;
      // A NULL cell still holds its value; only the indicator of -1 marks it. Row 7 has three:
      // status, note and shipping date.
      result.cells[r][c] = cell;
      result.indicators[r][c] = indicator;
    }
  }
}

void BenchSession::BuildDeliveryRows(Result& result) {
  // The peer's table DELIVERIES holds the same values.
  static const char* const kConsignees[] = {
      "Harbour Supplies Ltd, Receiving Dept.", "Northwind Traders Wholesale Division",
      "Kestrel & Sons Building Materials Ltd", "Blue Lagoon Imports, attn. J. Okafor"};
  static const char* const kCarriers[] = {
      "Northern Freight Services", "Parcelnet Express Overnight", "City Couriers & Logistics"};
  result.cells.assign(kRows, std::vector<unsigned char*>(kColumns, 0));
  result.indicators.assign(kRows, std::vector<int32_t*>(kColumns, 0));
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      // Twice the room of an order cell, because the address and instruction texts are longer than
      // 64 bytes.
      unsigned char* cell = Record(128);
      int32_t* indicator = reinterpret_cast<int32_t*>(Record(sizeof(int32_t)));
      char text[128];
      switch (c) {
        case 0:
          PutInt(cell, 0, 5000 + r);
          break;
        case 1:
          PutText(cell, 128, kConsignees[r % 4]);
          break;
        case 2:
          PutDateTime(cell, 2024, r % 12 + 1, r + 1, (8 + r) % 24, (r * 13) % 60, (r * 29) % 60,
                      (r * 12345u) % 1000000u);
          break;
        case 3:
          snprintf(text, sizeof text,
                   "Unit %d, Riverside Industrial Estate, 14 Canal Street, Manchester M%d 4LT",
                   r + 1, r % 9 + 1);
          PutText(cell, 128, text);
          break;
        case 4:
          // The wrap at 28 keeps the day valid in every month. Row 0 is ordered on day 1, promised
          // for day 4 and shipped on day 6.
          PutDateTime(cell, 2024, r % 12 + 1, (r + 3) % 28 + 1, (10 + r) % 24, (r * 7) % 60,
                      (r * 11) % 60, (r * 54321u) % 1000000u);
          break;
        case 5:
          PutText(cell, 128, kCarriers[r % 3]);
          break;
        case 6:
          snprintf(text, sizeof text, "%d.%02d", 2 + r * 3, (r * 41) % 100);
          QxvmStubMakeDecimal(cell, text);
          break;
        case 7:
          PutDateTime(cell, 2024, r % 12 + 1, (r + 5) % 28 + 1, (14 + r) % 24, (r * 17) % 60,
                      (r * 23) % 60, (r * 11111u) % 1000000u);
          break;
        case 8:
          snprintf(text, sizeof text,
                   "leave at loading bay %d, ring the bell twice and ask for the shift supervisor",
                   r % 6 + 1);
          PutText(cell, 128, text);
          break;
        case 9: {
          int16_t parcels = static_cast<int16_t>(1 + (r * 5) % 12);
          memcpy(cell, &parcels, 2);
          break;
        }
      }
      // Some deliveries not shipped yet, some without instructions.
      bool isNull = (c == 7 && r % 4 == 3) || (c == 8 && r % 3 == 1);
      *indicator = isNull ? -1 : 0;
      result.cells[r][c] = cell;
      result.indicators[r][c] = indicator;
    }
  }
}

// Every kind but DateTimes uses the order result, LongStatements included; Play then replaces only
// its statement text.
const BenchSession::Result& BenchSession::ResultOf(SessionKind kind) const {
  return kind == SessionKind::DateTimes ? deliveries_ : orders_;
}

// Also undoes what an earlier LongStatements session left behind, since its last long text stays
// in FirstArgument.
void BenchSession::Use(const Result& result) {
  PutPointer(block_.data(), BlockField::FirstArgument, result.statement);
  PutPointer(block_.data(), BlockField::ColumnList, result.columnList);
}

void BenchSession::ShowRow(const Result& result, int row) {
  // What the driver would have done on a fetch: point the descriptors at
  // the row's values and indicators.
  for (int c = 0; c < kColumns; ++c) {
    // Only pointers change, no value is copied. The row is not checked here and must lie between 0
    // and kRows - 1.
    PutPointer(result.columns[c], ColumnField::Value, result.cells[row][c]);
    PutPointer(result.columns[c], ColumnField::Indicator, result.indicators[row][c]);
  }
}

// Readies the block for one command without sending it. The row wraps, so row kRows shows row 0
// again, but it must not be negative.
void BenchSession::Prepare(int32_t command, int row, SessionKind kind) {
  const Result& result = ResultOf(kind);
  Use(result);
  PutInt(block_.data(), BlockField::Command, command);
  if (command == DBI_FETCHNEXT) ShowRow(result, row % kRows);
  if (command == DBI_GET_AFFECTED_ROWS) PutInt(block_.data(), BlockField::ResultSlot, kRows);
}

// Ignores what the entry returns and reports 1, so that Play can add up the requests it sent.
int BenchSession::Send(RequestEntry entry, int32_t command) {
  PutInt(block_.data(), BlockField::Command, command);
  entry(block_.data());
  return 1;
}

namespace {

bool StatementsOnly(SessionKind kind) {
  return kind == SessionKind::StatementOnly || kind == SessionKind::LongStatements;
}

}  // namespace

// Must mirror Play: connect, then the statements, then disconnect and shutdown. A statement with
// rows takes prepare, describe, kRows fetches, the affected-rows request and commit, which would
// be 24 requests for 20 rows; one without takes prepare and execute.
int BenchSession::RequestCount(SessionKind kind) {
  int perStatement = !StatementsOnly(kind) ? 2 + kRows + 2 : 2;
  return 1 + kStatements * perStatement + 2;
}

int BenchSession::Play(RequestEntry entry, SessionKind kind, StatementObserver observer,
                       void* observerContext) {
  unsigned char* block = block_.data();
  const Result& result = ResultOf(kind);
  Use(result);
  int sent = Send(entry, DBI_CONNECT);
  for (int s = 0; s < kStatements; ++s) {
    if (kind == SessionKind::LongStatements) {
      // Takes the three lengths in turn: statements 0 and 3 both use the shortest text.
      PutPointer(block, BlockField::FirstArgument,
                 longStatements_[s % longStatements_.size()].c_str());
    }
    sent += Send(entry, DBI_PREPARE);
    if (!StatementsOnly(kind)) {
      sent += Send(entry, DBI_DESCRIBE);
      for (int r = 0; r < kRows; ++r) {
        // Comes before the send, because the entry receives only the block and reaches the row
        // through the column list's descriptors.
        ShowRow(result, r);
        sent += Send(entry, DBI_FETCHNEXT);
      }
      // The bench driver writes nothing but the return code, so the row count has to be in place
      // before the request goes out.
      PutInt(block, BlockField::ResultSlot, kRows);
      sent += Send(entry, DBI_GET_AFFECTED_ROWS);
      sent += Send(entry, kCommit);
    } else {
      sent += Send(entry, kExecute);
    }
    // Called once all requests of statement s have returned. Connect falls before the first call,
    // disconnect and shutdown after the last.
    if (observer != 0) observer(s, observerContext);
  }
  sent += Send(entry, kDisconnect);
  sent += Send(entry, DBI_SHUTDOWN_INTERFACE);
  return sent;
}
