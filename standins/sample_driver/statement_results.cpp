/*
 * Turns one parsed SELECT into the packed records a host reads. The constructor does the layout
 * once: a column's descriptor and its select buffer entry both point to the same value and
 * indicator in storage_. The publish methods then put just the addresses of these records in the
 * request block, and LoadRow rewrites the shared storage in place, so a new row needs no new
 * publishing. Unpublish has to come before the object is destroyed, or the block would keep
 * pointers to freed memory.
 */
#include "statement_results.h"

#include <string.h>

#include "host_control.h"
#include "host_layout.h"

namespace {

// COUNT(*) is described as a nameless LONG with no object id.
const SampleColumn kCountColumn = {0, 0, 0, 4, SampleType::Integer, HostType::Long, 10, 0, true};

}  // namespace

StatementResults::StatementResults(const SqlStatement& statement) : table_(statement.table) {
  if (statement.kind == StatementKind::Select) {
    for (int index : statement.columns) columns_.push_back(Column{index});
  }
  size_t count = columns_.size();
  // The one element more keeps these arrays from being empty when there are no columns. The
  // trailing () zeroes them, so a field not set below reads as 0 or null.
  storage_.reset(new ColumnStorage[count + 1]());
  listHeader_.reset(new unsigned char[HostList::HeaderSize]());
  nodes_.reset(new unsigned char[HostList::NodeSize * (count + 1)]());
  descriptors_.reset(new unsigned char[ColumnField::Size * (count + 1)]());
  entries_.reset(new unsigned char[SelectEntryField::Size * (count + 1)]());

  for (size_t i = 0; i < count; ++i) {
    const SampleColumn& column = columns_[i].tableColumn == kCountStar
                                     ? kCountColumn
                                     : table_->columns[columns_[i].tableColumn];
    unsigned char* descriptor = descriptors_.get() + ColumnField::Size * i;
    // A NOT NULL column gives the host a null indicator pointer, though LoadRow still keeps its
    // own indicator up to date.
    int32_t* indicator = column.notNull ? 0 : &storage_[i].indicator;
    PutPointer(descriptor, ColumnField::Name, column.name);
    PutInt(descriptor, ColumnField::ObjectId, column.objectId);
    PutPointer(descriptor, ColumnField::TypeText, column.typeText);
    PutInt(descriptor, ColumnField::Length, column.length);
    PutInt(descriptor, ColumnField::DbmsType, static_cast<int32_t>(column.dbmsType));
    PutInt(descriptor, ColumnField::HostType, column.hostType);
    // The number is the column's place in the table, from 1, and not its place in the SELECT:
    // table index 2 gives 3 even when it is selected first.
    PutInt(descriptor, ColumnField::ColumnNumber,
           columns_[i].tableColumn == kCountStar ? 0 : columns_[i].tableColumn + 1);
    PutInt(descriptor, ColumnField::Scale, static_cast<int32_t>(column.scale));
    PutPointer(descriptor, ColumnField::Value, storage_[i].value);
    PutPointer(descriptor, ColumnField::Indicator, indicator);
    PutInt(descriptor, ColumnField::Precision, static_cast<int32_t>(column.precision));

    unsigned char* node = nodes_.get() + HostList::NodeSize * i;
    PutPointer(node, HostList::NodeElement, descriptor);
    // The last node gets no next pointer and keeps the null from its zeroed storage, which ends
    // the list.
    if (i + 1 < count)
      PutPointer(node, HostList::NodeNext, nodes_.get() + HostList::NodeSize * (i + 1));

    unsigned char* entry = entries_.get() + SelectEntryField::Size * i;
    PutPointer(entry, SelectEntryField::Value, storage_[i].value);
    PutPointer(entry, SelectEntryField::Indicator, indicator);
    PutInt(entry, SelectEntryField::Length, column.length);
    PutInt(entry, SelectEntryField::Type, column.hostType);
  }
  if (count > 0) {
    PutPointer(listHeader_.get(), HostList::First, nodes_.get());
    PutPointer(listHeader_.get(), HostList::Last, nodes_.get() + HostList::NodeSize * (count - 1));
  }
  PutInt(listHeader_.get(), HostList::Count, static_cast<int32_t>(count));
}

StatementResults::~StatementResults() = default;

// The empty test comes first, as a statement without columns may have no table. One COUNT(*) makes
// the whole result a single row, even with plain columns beside it.
int StatementResults::RowCount() const {
  if (columns_.empty()) return 0;
  for (const Column& column : columns_) {
    if (column.tableColumn == kCountStar) return 1;
  }
  return table_->rowCount;
}

void StatementResults::PublishColumnList(unsigned char* requestBlock) {
  PutPointer(requestBlock, BlockField::ColumnList, listHeader_.get());
}

void StatementResults::PublishSelectBuffer(unsigned char* requestBlock) {
  PutInt(requestBlock, BlockField::SelectCount, ColumnCount());
  PutPointer(requestBlock, BlockField::SelectBuffer, ColumnCount() > 0 ? entries_.get() : 0);
}

void StatementResults::Unpublish(unsigned char* requestBlock) {
  // The address is compared first, so that a list another result has published since is left
  // alone.
  if (GetPointer(requestBlock, BlockField::ColumnList) == listHeader_.get()) {
    PutPointer(requestBlock, BlockField::ColumnList, 0);
  }
  if (ColumnCount() > 0 && GetPointer(requestBlock, BlockField::SelectBuffer) == entries_.get()) {
    PutPointer(requestBlock, BlockField::SelectBuffer, 0);
    PutInt(requestBlock, BlockField::SelectCount, 0);
  }
}

// The row must lie from 0 to RowCount() - 1, since it indexes the cells directly. These are stored
// row by row: with 4 columns, row 2 and column 1 give cell 2 * 4 + 1 = 9.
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
    // This compares pointers and not text, so a cell is null only when it is the marker itself.
    if (cell == kNullCell) {
      storage.indicator = -1;
    } else if (cell == kBadCell ||
               StoreHostValue(column.hostType, cell, storage.value, &QxvmStubMakeDecimal) < 0) {
      // A bad cell and a failed conversion look the same to the host: indicator -2 and a zeroed
      // value, with nothing left of a partial conversion.
      storage.indicator = -2;
      memset(storage.value, 0, sizeof storage.value);
    }
  }
}
