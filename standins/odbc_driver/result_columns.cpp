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

// What one SQLGetData call reads of a value, in bytes: an even number, so
// that a part of a UTF-16 text ends on a whole unit.
const size_t kPartBytes = 8192;
// The first value buffer of a text column; it grows for longer values.
const size_t kFirstTextRoom = 4096;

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

// The bytes of one value, read with SQLGetData in parts of `cType` until
// the value ends or `limit` bytes are read. `isNull` tells a NULL, `cut`
// a value that went on past `limit`.
SQLRETURN ReadValue(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, size_t limit,
                    std::vector<unsigned char>* bytes, bool* isNull, bool* cut) {
  // A text part ends with a terminator that is not part of the value.
  size_t terminator = cType == SQL_C_WCHAR ? sizeof(wchar_t) : 0;
  unsigned char part[kPartBytes];
  bytes->clear();
  *isNull = *cut = false;
  for (;;) {
    SQLLEN length = 0;
    SQLRETURN result = SQLGetData(statement, column, cType, part, sizeof part, &length);
    if (result == SQL_NO_DATA) return SQL_SUCCESS;  // the last part was read before
    if (!SQL_SUCCEEDED(result)) return result;
    if (length == SQL_NULL_DATA) {
      *isNull = true;
      return SQL_SUCCESS;
    }
    // A part that filled the buffer says how much is left, or SQL_NO_TOTAL.
    bool more = length == SQL_NO_TOTAL || static_cast<size_t>(length) > sizeof part - terminator;
    size_t got = more ? sizeof part - terminator : static_cast<size_t>(length);
    bytes->insert(bytes->end(), part, part + got);
    if (!more || result == SQL_SUCCESS) return SQL_SUCCESS;
    if (bytes->size() > limit) {
      *cut = true;
      return SQL_SUCCESS;
    }
  }
}

}  // namespace

struct ResultColumns::Storage {
  std::vector<unsigned char> value;  // the host's form
  int32_t indicator = 0;
};

ResultColumns::ResultColumns(std::vector<ResultColumn> columns)
    : columns_(std::move(columns)), storage_(columns_.size()) {
  size_t count = columns_.size();
  listHeader_.assign(HostList::HeaderSize, 0);
  nodes_.assign(HostList::NodeSize * (count + 1), 0);
  descriptors_.assign(ColumnField::Size * (count + 1), 0);
  entries_.assign(SelectEntryField::Size * (count + 1), 0);

  for (size_t i = 0; i < count; ++i) {
    const ResultColumn& column = columns_[i];
    Storage& storage = storage_[i];
    // A text of N characters takes at most 2N bytes in a double-byte code page.
    size_t valueRoom = IsText(column.type.hostType) || column.type.hostType == HostType::Blob
                           ? std::min<size_t>(2 * column.type.length + 1, kFirstTextRoom)
                           : column.type.length;
    storage.value.assign(std::max<size_t>(valueRoom, kHostValueRoom), 0);

    unsigned char* descriptor = &descriptors_[ColumnField::Size * i];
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

void ResultColumns::MakeRoom(size_t index, size_t bytes) {
  Storage& storage = storage_[index];
  if (storage.value.size() >= bytes) return;
  // The host may still hold the pointer of an earlier row: the old buffer stays.
  replacedValues_.push_back(std::move(storage.value));
  storage.value.assign(bytes, 0);
  PutPointer(&descriptors_[ColumnField::Size * index], ColumnField::Value, storage.value.data());
  PutPointer(&entries_[SelectEntryField::Size * index], SelectEntryField::Value,
             storage.value.data());
}

SQLRETURN ResultColumns::LoadRow(SQLHSTMT statement, std::vector<std::string>* cutColumns) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    bool cut = false;
    SQLRETURN result = LoadColumn(statement, i, &cut);
    if (!SQL_SUCCEEDED(result)) return result;
    if (cut) cutColumns->push_back(columns_[i].name);
  }
  return SQL_SUCCESS;
}

SQLRETURN ResultColumns::LoadColumn(SQLHSTMT statement, size_t index, bool* cut) {
  const ResultColumn& column = columns_[index];
  Storage& storage = storage_[index];
  std::fill(storage.value.begin(), storage.value.end(), 0);
  storage.indicator = 0;
  SQLUSMALLINT number = static_cast<SQLUSMALLINT>(index + 1);

  if (column.dbmsType == static_cast<uint32_t>(SQL_GUID)) {
    SQLGUID guid;
    SQLLEN length = 0;
    SQLRETURN result = SQLGetData(statement, number, SQL_C_GUID, &guid, sizeof guid, &length);
    if (!SQL_SUCCEEDED(result)) return result;
    if (length == SQL_NULL_DATA) {
      storage.indicator = -1;
    } else {
      CopyFitting(reinterpret_cast<char*>(storage.value.data()), storage.value.size(),
                  GuidText(guid));
    }
    return SQL_SUCCESS;
  }

  bool isBlob = column.type.hostType == HostType::Blob;
  std::vector<unsigned char> bytes;
  bool isNull = false;
  // Enough UTF-16 units for kLongestValue bytes of the host's form, and one more.
  size_t limit = isBlob ? kLongestValue : (kLongestValue + 1) * sizeof(wchar_t);
  SQLRETURN result = ReadValue(statement, number, isBlob ? SQL_C_BINARY : SQL_C_WCHAR, limit,
                               &bytes, &isNull, cut);
  if (!SQL_SUCCEEDED(result)) return result;
  if (isNull) {
    storage.indicator = -1;
    return SQL_SUCCESS;
  }
  if (isBlob) {
    if (bytes.size() > kLongestValue) {
      bytes.resize(kLongestValue);
      *cut = true;
    }
    MakeRoom(index, bytes.size());
    if (!bytes.empty()) memcpy(storage.value.data(), bytes.data(), bytes.size());
    return SQL_SUCCESS;
  }
  std::string text = AnsiFromWide(reinterpret_cast<const wchar_t*>(bytes.data()),
                                  static_cast<int>(bytes.size() / sizeof(wchar_t)));
  if (IsText(column.type.hostType)) {
    if (text.size() > kLongestValue) {
      text.resize(FittingLength(text, kLongestValue));
      *cut = true;
    }
    MakeRoom(index, text.size() + 1);
    CopyFitting(reinterpret_cast<char*>(storage.value.data()), storage.value.size(), text);
    return SQL_SUCCESS;
  }
  if (column.type.hostType == HostType::Decimal && column.type.scaleDeclared) {
    text = WithScale(text, column.type.scale);
  }
  if (!InSignedRange(column.type.hostType, text) ||
      StoreHostValue(column.type.hostType, text.c_str(), storage.value.data(),
                     &QxvmStubMakeDecimal) < 0) {
    std::fill(storage.value.begin(), storage.value.end(), 0);
    storage.indicator = -2;
  }
  return SQL_SUCCESS;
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
