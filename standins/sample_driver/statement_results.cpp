#include "statement_results.h"

#include <string.h>

#include "host_control.h"

namespace {

// Host list and descriptor layouts, as the host reads them.
enum : unsigned {
  kListHeaderSize = 0x20, kListFirst = 0x00, kListLast = 0x04, kListCursor = 0x08,
  kListCount = 0x14,
  kNodeSize = 0x10, kNodeNext = 0x04, kNodeElement = 0x08,
  kDescriptorSize = 0x80, kName = 0x00, kObjectId = 0x04, kTypeText = 0x0C, kLength = 0x10,
  kDbmsType = 0x14, kHostType = 0x18, kColumnNumber = 0x1C, kScale = 0x20, kValue = 0x68,
  kIndicator = 0x6C, kPrecision = 0x7A,
  kEntrySize = 68, kEntryValue = 0x00, kEntryIndicator = 0x04, kEntryLength = 0x08,
  kEntryType = 0x0C,
  kColumnList = 0x1D7, kSelectCount = 0x1DB, kSelectBuffer = 0x1DF,
};

// COUNT(*) is described as a nameless LONG with no object id.
const SampleColumn kCountColumn = {0, 0, 0, 4, SampleType::Integer, HostType::Long, 10, 0, true};

void PutInt(unsigned char* record, unsigned offset, int32_t value) {
  memcpy(record + offset, &value, sizeof value);
}
void PutUInt(unsigned char* record, unsigned offset, uint32_t value) {
  memcpy(record + offset, &value, sizeof value);
}
void PutPointer(unsigned char* record, unsigned offset, const void* pointer) {
  memcpy(record + offset, &pointer, sizeof pointer);
}
const void* GetPointer(const unsigned char* record, unsigned offset) {
  const void* pointer;
  memcpy(&pointer, record + offset, sizeof pointer);
  return pointer;
}

}  // namespace

StatementResults::StatementResults(const SqlStatement& statement) : table_(statement.table) {
  if (statement.kind == StatementKind::Select) {
    for (int index : statement.columns) columns_.push_back(Column{index});
  }
  size_t count = columns_.size();
  storage_.reset(new ColumnStorage[count + 1]());
  listHeader_.reset(new unsigned char[kListHeaderSize]());
  nodes_.reset(new unsigned char[kNodeSize * (count + 1)]());
  descriptors_.reset(new unsigned char[kDescriptorSize * (count + 1)]());
  entries_.reset(new unsigned char[kEntrySize * (count + 1)]());

  for (size_t i = 0; i < count; ++i) {
    const SampleColumn& column =
        columns_[i].tableColumn == kCountStar ? kCountColumn : table_->columns[columns_[i].tableColumn];
    unsigned char* descriptor = descriptors_.get() + kDescriptorSize * i;
    int32_t* indicator = column.notNull ? 0 : &storage_[i].indicator;
    PutPointer(descriptor, kName, column.name);
    PutInt(descriptor, kObjectId, column.objectId);
    PutPointer(descriptor, kTypeText, column.typeText);
    PutInt(descriptor, kLength, column.length);
    PutUInt(descriptor, kDbmsType, column.dbmsType);
    PutUInt(descriptor, kHostType, static_cast<uint32_t>(column.hostType));
    PutUInt(descriptor, kColumnNumber,
            columns_[i].tableColumn == kCountStar ? 0 : columns_[i].tableColumn + 1);
    PutUInt(descriptor, kScale, column.scale);
    PutPointer(descriptor, kValue, storage_[i].value);
    PutPointer(descriptor, kIndicator, indicator);
    PutUInt(descriptor, kPrecision, column.precision);

    unsigned char* node = nodes_.get() + kNodeSize * i;
    PutPointer(node, kNodeElement, descriptor);
    if (i + 1 < count) PutPointer(node, kNodeNext, nodes_.get() + kNodeSize * (i + 1));

    unsigned char* entry = entries_.get() + kEntrySize * i;
    PutPointer(entry, kEntryValue, storage_[i].value);
    PutPointer(entry, kEntryIndicator, indicator);
    PutInt(entry, kEntryLength, column.length);
    PutInt(entry, kEntryType, column.hostType);
  }
  if (count > 0) {
    PutPointer(listHeader_.get(), kListFirst, nodes_.get());
    PutPointer(listHeader_.get(), kListLast, nodes_.get() + kNodeSize * (count - 1));
  }
  PutInt(listHeader_.get(), kListCount, static_cast<int32_t>(count));
}

StatementResults::~StatementResults() = default;

int StatementResults::RowCount() const {
  if (columns_.empty()) return 0;
  for (const Column& column : columns_) {
    if (column.tableColumn == kCountStar) return 1;
  }
  return table_->rowCount;
}

void StatementResults::PublishColumnList(unsigned char* requestBlock) {
  PutPointer(requestBlock, kColumnList, listHeader_.get());
}

void StatementResults::PublishSelectBuffer(unsigned char* requestBlock) {
  PutInt(requestBlock, kSelectCount, ColumnCount());
  PutPointer(requestBlock, kSelectBuffer, ColumnCount() > 0 ? entries_.get() : 0);
}

void StatementResults::Unpublish(unsigned char* requestBlock) {
  if (GetPointer(requestBlock, kColumnList) == listHeader_.get()) {
    PutPointer(requestBlock, kColumnList, 0);
  }
  if (ColumnCount() > 0 && GetPointer(requestBlock, kSelectBuffer) == entries_.get()) {
    PutPointer(requestBlock, kSelectBuffer, 0);
    PutInt(requestBlock, kSelectCount, 0);
  }
}

void StatementResults::LoadRow(int row) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    ColumnStorage& storage = storage_[i];
    memset(storage.value, 0, sizeof storage.value);
    storage.indicator = 0;
    if (columns_[i].tableColumn == kCountStar) {
      int32_t rows = table_->rowCount;
      memcpy(storage.value, &rows, sizeof rows);
      continue;
    }
    const SampleColumn& column = table_->columns[columns_[i].tableColumn];
    const char* cell = table_->cells[row * table_->columnCount + columns_[i].tableColumn];
    if (cell == kNullCell) {
      storage.indicator = -1;
    } else if (cell == kBadCell ||
               StoreHostValue(column.hostType, cell, storage.value, &QxvmStubMakeDecimal) < 0) {
      storage.indicator = -2;
      memset(storage.value, 0, sizeof storage.value);
    }
  }
}
