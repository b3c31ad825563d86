/*
 * Holds one result's column descriptions and current row in memory that the host reads directly
 * through pointers in the request block. The constructor sizes all buffers and links them once;
 * after that only their contents change. For each row, ODBC writes into the fetch buffers bound by
 * BindFetchBuffers, LoadRow converts them into host values and indicators, and a publish call puts
 * the addresses in the block. The column list and the select buffer point at the same values, so
 * one LoadRow serves both.
 */
#include "result_columns.h"

#include <sqlext.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "host_control.h"
#include "host_layout.h"
#include "host_values.h"
#include "wide_text.h"

namespace {

// Numbers, decimals and date-times arrive as short texts.
const size_t kShortTextUnits = 64;

bool IsText(int32_t hostType) {
  return hostType == HostType::Char || hostType == HostType::VChar ||
         hostType == HostType::LongString;
}

// "12.5" of a DECIMAL(9,2) column is shown as the column holds it: "12.50".
std::string WithScale(std::string text, unsigned scale) {
  if (text.find_first_of("eE") != std::string::npos) return text;  // not a plain decimal
  size_t point = text.find('.');
  // For "12.5" and scale 2, one place is present and one zero is added. "12" has none, so it gains
  // the point and two zeros: "12.00". Longer fractions are left uncut.
  unsigned places = point == std::string::npos ? 0 : static_cast<unsigned>(text.size() - point - 1);
  if (places >= scale) return text;
  if (point == std::string::npos) text += '.';
  text.append(scale - places, '0');
  return text;
}

// StoreHostValue takes the unsigned ranges too; a LONG or INT column holds
// only signed values.
bool InSignedRange(int32_t hostType, const std::string& text) {
  if (hostType != HostType::Long && hostType != HostType::Int) return true;
  long long limit = hostType == HostType::Long ? 2147483647LL : 32767;
  // For a LONG, 2147483647 passes and 2147483648 does not. strtoll stops at its own maximum for
  // longer digit strings, so those exceed the limit as well.
  return strtoll(text.c_str(), 0, 10) <= limit;
}

}  // namespace

// One column's buffers. ODBC and the host hold raw addresses of these members, so neither the
// vectors nor the storage_ array may be resized after construction.
struct ResultColumns::Storage {
  std::vector<unsigned char> fetched;  // what ODBC fetches into
  // In bytes, even for UTF-16 text; SQL_NULL_DATA marks a NULL.
  SQLLEN fetchedLength = 0;
  std::vector<unsigned char> value;  // the host's form
  int32_t indicator = 0;
};

// columns_ is initialised before storage_ and then stays fixed, because the descriptors point into
// its name and type strings.
ResultColumns::ResultColumns(std::vector<ResultColumn> columns)
    : columns_(std::move(columns)), storage_(columns_.size()) {
  size_t count = columns_.size();
  // The spare element in each array keeps it non-empty for a result without columns, and the zero
  // fill leaves unset pointers null.
  listHeader_.assign(HostList::HeaderSize, 0);
  nodes_.assign(HostList::NodeSize * (count + 1), 0);
  descriptors_.assign(ColumnField::Size * (count + 1), 0);
  entries_.assign(SelectEntryField::Size * (count + 1), 0);

  for (size_t i = 0; i < count; ++i) {
    const ResultColumn& column = columns_[i];
    Storage& storage = storage_[i];
    size_t textUnits = IsText(column.type.hostType) ? column.type.length : kShortTextUnits;
    if (column.type.hostType == HostType::Blob) {
      storage.fetched.assign(column.type.length, 0);
    } else {
      // The extra unit holds the terminator ODBC writes: a text of 10 characters gets 22 bytes.
      storage.fetched.assign((textUnits + 1) * sizeof(wchar_t), 0);
    }
    // A text of N characters takes at most 2N bytes in a double-byte code page.
    size_t valueRoom = IsText(column.type.hostType) ? 2 * textUnits + 1 : column.type.length;
    storage.value.assign(std::max<size_t>(valueRoom, kHostValueRoom), 0);

    unsigned char* descriptor = &descriptors_[ColumnField::Size * i];
    // A NOT NULL column gives the host a null indicator pointer; LoadColumn still sets the
    // internal indicator, which the host then cannot see.
    int32_t* indicator = column.notNull ? 0 : &storage.indicator;
    PutPointer(descriptor, ColumnField::Name, column.name.c_str());
    PutPointer(descriptor, ColumnField::TypeText, column.typeText.c_str());
    PutInt(descriptor, ColumnField::Length, column.type.length);
    PutInt(descriptor, ColumnField::DbmsType, static_cast<int32_t>(column.dbmsType));
    PutInt(descriptor, ColumnField::HostType, column.type.hostType);
    PutInt(descriptor, ColumnField::ColumnNumber, static_cast<int32_t>(column.columnNumber));
    PutInt(descriptor, ColumnField::Scale, static_cast<int32_t>(column.type.scale));
    PutPointer(descriptor, ColumnField::Value, storage.value.data());
    PutPointer(descriptor, ColumnField::Indicator, indicator);
    PutInt(descriptor, ColumnField::Precision, static_cast<int32_t>(column.type.precision));

    unsigned char* node = &nodes_[HostList::NodeSize * i];
    PutPointer(node, HostList::NodeElement, descriptor);
    // The last node keeps the zero it was filled with as its next pointer, which ends the list.
    if (i + 1 < count) PutPointer(node, HostList::NodeNext, &nodes_[HostList::NodeSize * (i + 1)]);

    unsigned char* entry = &entries_[SelectEntryField::Size * i];
    PutPointer(entry, SelectEntryField::Value, storage.value.data());
    PutPointer(entry, SelectEntryField::Indicator, indicator);
    PutInt(entry, SelectEntryField::Length, column.type.length);
    PutInt(entry, SelectEntryField::Type, column.type.hostType);
  }
  if (count > 0) {
    PutPointer(listHeader_.data(), HostList::First, nodes_.data());
    PutPointer(listHeader_.data(), HostList::Last, &nodes_[HostList::NodeSize * (count - 1)]);
  }
  PutInt(listHeader_.data(), HostList::Count, static_cast<int32_t>(count));
}

// Defined here because Storage is an incomplete type in the header, and destroying the vector
// needs its full definition.
ResultColumns::~ResultColumns() = default;

// ODBC stores these addresses and writes through them on each later SQLFetch, so this object must
// outlive the binding or be unbound first. Columns are numbered from 1.
SQLRETURN ResultColumns::BindFetchBuffers(SQLHSTMT statement) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    Storage& storage = storage_[i];
    SQLSMALLINT cType = columns_[i].type.hostType == HostType::Blob ? SQL_C_BINARY : SQL_C_WCHAR;
    SQLRETURN result =
        SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1), cType, storage.fetched.data(),
                   static_cast<SQLLEN>(storage.fetched.size()), &storage.fetchedLength);
    if (!SQL_SUCCEEDED(result)) return result;
  }
  return SQL_SUCCESS;
}

void ResultColumns::LoadRow() {
  for (size_t i = 0; i < columns_.size(); ++i) LoadColumn(i);
}

void ResultColumns::LoadColumn(size_t index) {
  const ResultColumn& column = columns_[index];
  Storage& storage = storage_[index];
  // Clearing the whole value first keeps the tail of a longer previous value from showing behind a
  // shorter one, and gives a NULL column an all-zero value.
  std::fill(storage.value.begin(), storage.value.end(), 0);
  storage.indicator = 0;
  if (storage.fetchedLength == SQL_NULL_DATA) {
    storage.indicator = -1;
    return;
  }
  // A value longer than the fetch buffer arrives cut to it.
  size_t room = storage.fetched.size();
  if (column.type.hostType == HostType::Blob) {
    // NULL has been dealt with above, so a negative length here means that ODBC could not tell the
    // total; the whole buffer is then taken.
    size_t bytes = storage.fetchedLength < 0 ? room : std::min<size_t>(storage.fetchedLength, room);
    memcpy(storage.value.data(), storage.fetched.data(), std::min(bytes, storage.value.size()));
    return;
  }
  // The length can exceed what was delivered, since ODBC reports the size before cutting. With a
  // 22-byte buffer and a reported 200 bytes, units is the smaller of 10 and 100.
  size_t units = room / sizeof(wchar_t) - 1;
  if (storage.fetchedLength >= 0) {
    units = std::min<size_t>(units, storage.fetchedLength / sizeof(wchar_t));
  }
  std::string text = AnsiFromWide(reinterpret_cast<const wchar_t*>(storage.fetched.data()),
                                  static_cast<int>(units));
  if (IsText(column.type.hostType)) {
    CopyFitting(reinterpret_cast<char*>(storage.value.data()), storage.value.size(), text);
    return;
  }
  if (column.type.hostType == HostType::Decimal && column.type.scaleDeclared) {
    text = WithScale(text, column.type.scale);
  }
  // The range test runs first, so an oversized number is never handed to StoreHostValue. Either
  // refusal zeroes the value, so no partial conversion remains beside the -2.
  if (!InSignedRange(column.type.hostType, text) ||
      StoreHostValue(column.type.hostType, text.c_str(), storage.value.data(),
                     &QxvmStubMakeDecimal) < 0) {
    std::fill(storage.value.begin(), storage.value.end(), 0);
    storage.indicator = -2;
  }
}

void ResultColumns::PublishColumnList(unsigned char* block) {
  PutPointer(block, BlockField::ColumnList, listHeader_.data());
}

void ResultColumns::PublishSelectBuffer(unsigned char* block) {
  PutInt(block, BlockField::SelectCount, Count());
  PutPointer(block, BlockField::SelectBuffer, Count() > 0 ? entries_.data() : 0);
}

// The pointers are compared first so that a list or buffer put in the block by someone else
// survives. An empty result published a null select buffer, so it has nothing to withdraw there.
void ResultColumns::Unpublish(unsigned char* block) {
  if (GetPointer<void>(block, BlockField::ColumnList) == listHeader_.data()) {
    PutPointer(block, BlockField::ColumnList, 0);
  }
  if (Count() > 0 && GetPointer<void>(block, BlockField::SelectBuffer) == entries_.data()) {
    PutPointer(block, BlockField::SelectBuffer, 0);
    PutInt(block, BlockField::SelectCount, 0);
  }
}
