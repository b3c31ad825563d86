#include "bench_session.h"

#include <stdio.h>
#include <string.h>

#include "core/request_block.h"
#include "host_control.h"

namespace {

// DBI commands of the sessions that the module's header does not name.
enum : int32_t {
  kCommit = 1,
  kDisconnect = 4,
  kExecute = 5,
};

// Host type codes of the result columns.
enum : uint32_t { kChar = 1, kVchar = 2, kDecimal = 4, kLong = 5, kInt = 6, kDateTime = 9 };

struct ColumnShape {
  const char* name;
  const char* dsnType;
  uint32_t hostType;
  int32_t length;
  uint32_t dbmsType;
  uint32_t precision;
  uint32_t scale;
};

// A typical order line: every kind of value the trace renders, twice over.
const ColumnShape kShapes[BenchSession::kColumns] = {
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

const char kStatement[] =
    "SELECT ORDER_ID, CUSTOMER, STATUS, QUANTITY, UNIT_PRICE, ORDERED_AT, NOTE, TOTAL, "
    "LINE_NO, SHIPPED_AT FROM ORDER_LINES WHERE ORDER_ID BETWEEN 1000 AND 1019";

// Column descriptor offsets the host fills in.
enum : unsigned {
  kDescName = 0x00, kDescObjectId = 0x04, kDescDsnType = 0x0C, kDescLength = 0x10,
  kDescDbmsType = 0x14, kDescHostType = 0x18, kDescFurther = 0x1C, kDescScale = 0x20,
  kDescValue = 0x68, kDescIndicator = 0x6C, kDescPrecision = 0x7A, kDescriptorSize = 0x80,
};

void PutInt32(unsigned char* record, unsigned offset, int32_t value) {
  memcpy(record + offset, &value, sizeof value);
}
void PutPointer(unsigned char* record, unsigned offset, const void* pointer) {
  memcpy(record + offset, &pointer, sizeof pointer);
}

}  // namespace

BenchSession::BenchSession() : block_(0x400, 0), columnList_(0) {
  unsigned char* block = block_.data();
  PutInt32(block, RequestField::HostHeap, 0x5EED0001);
  memcpy(block + RequestField::DbmsName, "TRACE BENCH", 12);
  PutPointer(block, RequestField::UserId, Keep("bench"));
  PutPointer(block, RequestField::Database, Keep("ORDERS"));
  PutPointer(block, RequestField::Server, Keep("dbhost01"));
  PutPointer(block, RequestField::DbParm, Keep("DisableBind=1,StaticBind=0"));
  PutPointer(block, RequestField::FirstArgument, Keep(kStatement));
  BuildColumns();
  BuildRows();
}

const char* BenchSession::Keep(const std::string& text) {
  texts_.push_back(text);
  return texts_.back().c_str();
}

unsigned char* BenchSession::Record(size_t size) {
  records_.emplace_back(size, 0);
  return records_.back().data();
}

void BenchSession::BuildColumns() {
  // The host list: header, then one node per descriptor.
  columnList_ = Record(0x18);
  unsigned char* previous = 0;
  for (int c = 0; c < kColumns; ++c) {
    const ColumnShape& shape = kShapes[c];
    unsigned char* descriptor = Record(kDescriptorSize);
    PutPointer(descriptor, kDescName, Keep(shape.name));
    PutInt32(descriptor, kDescObjectId, 7000 + c);
    PutPointer(descriptor, kDescDsnType, Keep(shape.dsnType));
    PutInt32(descriptor, kDescLength, shape.length);
    PutInt32(descriptor, kDescDbmsType, static_cast<int32_t>(shape.dbmsType));
    PutInt32(descriptor, kDescHostType, static_cast<int32_t>(shape.hostType));
    PutInt32(descriptor, kDescFurther, 0);
    PutInt32(descriptor, kDescScale, static_cast<int32_t>(shape.scale));
    PutInt32(descriptor, kDescPrecision, static_cast<int32_t>(shape.precision));
    columns_.push_back(descriptor);

    unsigned char* node = Record(12);
    PutPointer(node, HostListNodeField::Element, descriptor);
    if (previous == 0) {
      PutPointer(columnList_, HostListField::First, node);
    } else {
      PutPointer(previous, HostListNodeField::Next, node);
    }
    PutPointer(columnList_, HostListField::Last, node);
    previous = node;
  }
  PutInt32(columnList_, HostListField::Count, kColumns);
  PutPointer(block_.data(), RequestField::ColumnList, columnList_);
}

void BenchSession::BuildRows() {
  static const char* const kCustomers[] = {"Harbour Supplies Ltd", "Northwind Traders",
                                           "Kestrel & Sons", "Blue Lagoon Imports"};
  static const char* const kStatus[] = {"OPEN", "SHIPPED", "BILLED", "HELD"};
  cells_.assign(kRows, std::vector<unsigned char*>(kColumns, 0));
  indicators_.assign(kRows, std::vector<int32_t*>(kColumns, 0));
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      unsigned char* cell = Record(64);
      int32_t* indicator = reinterpret_cast<int32_t*>(Record(sizeof(int32_t)));
      char text[64];
      switch (c) {
        case 0: PutInt32(cell, 0, 1000 + r); break;
        case 1: snprintf(reinterpret_cast<char*>(cell), 64, "%s", kCustomers[r % 4]); break;
        case 2: snprintf(reinterpret_cast<char*>(cell), 64, "%s", kStatus[r % 4]); break;
        case 3: { int16_t quantity = static_cast<int16_t>(1 + (r * 7) % 40); memcpy(cell, &quantity, 2); break; }
        case 4:
          snprintf(text, sizeof text, "%d.%02d", 3 + r * 11, (r * 37) % 100);
          QxvmStubMakeDecimal(cell, text);
          break;
        case 5: case 9: {
          // Microseconds, year - 1900, month 0-11, day, hour, minute, second.
          uint32_t fraction = (r * 12345u) % 1000000u;
          int16_t year = static_cast<int16_t>(124);
          memcpy(cell, &fraction, 4);
          memcpy(cell + 4, &year, 2);
          cell[6] = static_cast<unsigned char>(r % 12);
          cell[7] = static_cast<unsigned char>(1 + r);
          cell[8] = static_cast<unsigned char>((8 + r) % 24);
          cell[9] = static_cast<unsigned char>((r * 13) % 60);
          cell[10] = static_cast<unsigned char>((r * 29) % 60);
          break;
        }
        case 6: snprintf(reinterpret_cast<char*>(cell), 64, "deliver to gate %d, call ahead", r + 1); break;
        case 7:
          snprintf(text, sizeof text, "%d.%02d", (3 + r * 11) * (1 + (r * 7) % 40), (r * 53) % 100);
          QxvmStubMakeDecimal(cell, text);
          break;
        case 8: { int16_t line = static_cast<int16_t>(r + 1); memcpy(cell, &line, 2); break; }
      }
      // A NULL here and there: some notes, some unshipped lines, one status.
      bool isNull = (c == 6 && r % 3 == 1) || (c == 9 && r % 4 == 3) || (c == 2 && r == 7);
      *indicator = isNull ? -1 : 0;
      cells_[r][c] = cell;
      indicators_[r][c] = indicator;
    }
  }
}

void BenchSession::ShowRow(int row) {
  // What the driver would have done on a fetch: point the descriptors at
  // the row's values and indicators.
  for (int c = 0; c < kColumns; ++c) {
    PutPointer(columns_[c], kDescValue, cells_[row][c]);
    PutPointer(columns_[c], kDescIndicator, indicators_[row][c]);
  }
}

void BenchSession::Prepare(int32_t command, int row) {
  PutInt32(block_.data(), RequestField::CommandCode, command);
  if (command == DBI_FETCHNEXT) ShowRow(row % kRows);
  if (command == DBI_GET_AFFECTED_ROWS) PutInt32(block_.data(), RequestField::ResultSlot, kRows);
}

int BenchSession::Send(RequestEntry entry, int32_t command) {
  PutInt32(block_.data(), RequestField::CommandCode, command);
  entry(block_.data());
  return 1;
}

int BenchSession::RequestCount(SessionKind kind) {
  int perStatement = kind == SessionKind::Reference ? 2 + kRows + 2 : 2;
  return 1 + kStatements * perStatement + 2;
}

int BenchSession::Play(RequestEntry entry, SessionKind kind, StatementObserver observer,
                       void* observerContext) {
  unsigned char* block = block_.data();
  int sent = Send(entry, DBI_CONNECT);
  for (int s = 0; s < kStatements; ++s) {
    sent += Send(entry, DBI_PREPARE);
    if (kind == SessionKind::Reference) {
      sent += Send(entry, DBI_DESCRIBE);
      for (int r = 0; r < kRows; ++r) {
        ShowRow(r);
        sent += Send(entry, DBI_FETCHNEXT);
      }
      PutInt32(block, RequestField::ResultSlot, kRows);
      sent += Send(entry, DBI_GET_AFFECTED_ROWS);
      sent += Send(entry, kCommit);
    } else {
      sent += Send(entry, kExecute);
    }
    if (observer != 0) observer(s, observerContext);
  }
  sent += Send(entry, kDisconnect);
  sent += Send(entry, DBI_SHUTDOWN_INTERFACE);
  return sent;
}
