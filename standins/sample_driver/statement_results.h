#pragma once
// What the driver hands the host for one SELECT: the column description
// list (a host list of column descriptors), the select buffer (68-byte
// entries) and the storage of the current row's values and indicators. All
// of it belongs to the driver and stays in place until the statement is
// replaced, so the pointers it publishes in the request block stay good.

#include <stdint.h>

#include <memory>
#include <vector>

#include "host_values.h"
#include "sql_statement.h"

class StatementResults {
 public:
  explicit StatementResults(const SqlStatement& statement);
  ~StatementResults();
  StatementResults(const StatementResults&) = delete;
  StatementResults& operator=(const StatementResults&) = delete;

  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // Rows the result has: the table's, or one with COUNT(*).
  int RowCount() const;

  // Points the request block's column description list at this result's.
  void PublishColumnList(unsigned char* requestBlock);
  // Sets the request block's select buffer count and entries.
  void PublishSelectBuffer(unsigned char* requestBlock);
  // Clears what this result published in the block, where it still stands.
  void Unpublish(unsigned char* requestBlock);

  // Makes row `row` the current one: every value and indicator.
  void LoadRow(int row);

 private:
  struct ColumnStorage {
    unsigned char value[kHostValueRoom];
    int32_t indicator;
  };
  struct Column {
    int tableColumn;  // index in the table, or kCountStar
  };

  const SampleTable* table_;
  std::vector<Column> columns_;
  std::unique_ptr<ColumnStorage[]> storage_;
  std::unique_ptr<unsigned char[]> listHeader_;
  std::unique_ptr<unsigned char[]> nodes_;
  std::unique_ptr<unsigned char[]> descriptors_;
  std::unique_ptr<unsigned char[]> entries_;
};
