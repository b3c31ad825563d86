#pragma once
// The one statement of a connection: prepared from the host's text, run with
// the values the host bound, described and fetched row by row into the
// records the host reads. A statement that is fetched before it was
// executed is executed first, as the host's sessions expect of a prepared
// SELECT; one whose execute failed is not run again by a fetch.

#include <windows.h>

#include <sql.h>

#include <memory>
#include <string>

#include "catalogue.h"
#include "input_parameters.h"
#include "result_columns.h"

class OdbcStatement {
 public:
  // Uses `statement`, a handle of the connection, and its catalogue.
  OdbcStatement(SQLHSTMT statement, Catalogue* catalogue)
      : statement_(statement), catalogue_(catalogue) {}

  // Each serves one request and stores its outcome in the block.
  void Prepare(unsigned char* block);
  void BindInputs(unsigned char* block);
  void Execute(unsigned char* block);
  void Describe(unsigned char* block);
  void SelectItems(unsigned char* block);
  void SelectBuffer(unsigned char* block);
  void Fetch(unsigned char* block, bool intoSelectBuffer);
  void AffectedRows(unsigned char* block);

  // Forgets the statement and takes its records out of the block.
  void Drop(unsigned char* block);

 private:
  bool HasStatement(unsigned char* block);
  // The result's records, described on first use; 0 after a failure.
  ResultColumns* Results(unsigned char* block);
  bool Run(unsigned char* block);

  SQLHSTMT statement_;
  Catalogue* catalogue_;
  bool prepared_ = false;
  bool executed_ = false;  // run since it was prepared, whatever came of it
  bool changesCatalogue_ = false;
  InputParameters inputs_;
  std::unique_ptr<ResultColumns> results_;
  long rowsFetched_ = 0;
  long rowsAffected_ = 0;
};
