#pragma once
// A whole session of one connection, as a host plays it against the sample
// driver: connect (with a DBMS parameter text longer than a line and a
// password in it), statements with and without binds, describe, fetches into
// the column list and into the select buffer, counts, catalogue, blob and
// procedure requests, a failing statement, shutdown, and a reconnect on the
// same request block through the dialog connect. The fault tests replay it
// step by step under each fault.

#include <stdint.h>

#include <string>

#include "support/request_builder.h"

class WholeSession {
 public:
  // The session's requests go to `block`, which the caller keeps for as
  // long as a connection may be open on it (RequestBuilder::kSize bytes,
  // zeroed, with the host heap handle set).
  explicit WholeSession(unsigned char* block);
  WholeSession(const WholeSession&) = delete;
  WholeSession& operator=(const WholeSession&) = delete;

  static int StepCount();
  // The command of `step`, and a short name for messages.
  static int32_t Command(int step);
  static const char* Name(int step);
  // The step on which the second connection starts (the dialog connect).
  static int ReconnectStep();

  // Lays out request `step` in the block the way the host builds it: the
  // previous request's arguments and results cleared, the new ones set.
  void Build(int step);
  // Builds `step` and hands the block to TraceMainDispatcher.
  void Send(int step);

  unsigned char* Block() { return block_; }

 private:
  unsigned char* block_;
  RequestBuilder records_;  // the texts, lists and records the steps point to
};

// The DBMS name `name` after the module has taken its driver part: every
// byte after the first blank run upper-cased (ASCII names only).
std::string WithDriverPartUpperCased(const std::string& name);

// Compares what the driver received as request `index` with the block as the
// host built it (`built`, BlockField::Recorded bytes): only the context slot may
// differ, and the DBMS name when `dbmsNameTaken` (then it must read
// `takenName`). Returns "" when they agree, else where they differ.
std::string DifferenceFromBuilt(int index, const unsigned char* built, bool dbmsNameTaken,
                                const std::string& takenName);

// Request block `index` (0 to 15) at a fixed address, the same in every
// process of a test program, so that a parent and its children write the
// same line prefixes. Zeroed but for the host heap handle on every call. 0
// when that memory cannot be had.
unsigned char* FixedRequestBlock(int index = 0);
