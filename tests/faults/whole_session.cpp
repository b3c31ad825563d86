#include "faults/whole_session.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "support/trace_test.h"

namespace {

enum Step {
  kConnect, kPrepareEmp, kSelectItems, kDescribe, kFetch1, kFetch2, kFetch3, kFetch4, kFetchEnd,
  kAffectedRows, kPrepareAllTypes, kSelectInfo, kBindSelectBuffer, kBufferFetch1, kBufferFetch2,
  kPrepareWithParm, kBindForInput, kExecForInput, kAffectedRowsAfterBinds, kTableInfo,
  kColumnsInfo, kUniqueKey, kColumnInfo, kCheckTable, kReadBlob, kWriteBlob, kRemoteProcedure,
  kProcPrepare, kOuterJoin, kDebugMessage, kPrepareMissingTable, kDescribeFails, kCommit,
  kShutdown, kDialogConnect, kSecondCommit, kSecondShutdown, kStepCount
};

struct StepInfo {
  int32_t command;
  const char* name;
};

const StepInfo kSteps[kStepCount] = {
    {3, "connect"},          {21, "prepare EMP"},     {53, "select items"},
    {22, "describe"},        {23, "fetch 1"},         {23, "fetch 2"},
    {23, "fetch 3"},         {23, "fetch 4"},         {23, "fetch past the end"},
    {38, "affected rows"},   {21, "prepare ALLTYPES"}, {54, "select info"},
    {55, "bind select buffer"}, {56, "buffer fetch 1"}, {56, "buffer fetch 2"},
    {224, "prepare with binds"}, {244, "bind for input"}, {245, "execute for input"},
    {38, "affected rows after binds"}, {8, "table info"}, {9, "columns info"},
    {61, "unique key"},      {64, "column info"},     {111, "check table"},
    {120, "read blob"},      {121, "write blob"},     {248, "remote procedure"},
    {75, "procedure prepare"}, {84, "outer join syntax"}, {241, "debug message"},
    {21, "prepare a missing table"}, {22, "describe that fails"}, {1, "commit"},
    {219, "shutdown"},       {67, "dialog connect"},  {1, "second commit"},
    {219, "second shutdown"},
};

// Arguments of one request: every field that one request sets and the next
// may not find. The DBMS name, the host heap handle, the context slot and
// what the driver published (column list, select buffer) stay.
const unsigned kArgumentFields[] = {0x197, 0x19B, 0x1A3, 0x1A7, 0x1AF, 0x1B3,
                                    0x1B7, 0x1BF, 0x1C3, 0x1C7, 0x1E7};

// A DBMS parameter text longer than a kilobyte, with a password in it.
std::string LongDbParm() {
  return "ConnectString='DSN=sample;UID=scott;PWD=tiger';Timeout=30;Comment='" +
         std::string(1100, 'c') + "'";
}

}  // namespace

WholeSession::WholeSession(unsigned char* block) : block_(block) {}

int WholeSession::StepCount() { return kStepCount; }
int32_t WholeSession::Command(int step) { return kSteps[step].command; }
const char* WholeSession::Name(int step) { return kSteps[step].name; }
int WholeSession::ReconnectStep() { return kDialogConnect; }

void WholeSession::Build(int step) {
  block_[host::kErrorText] = 0;
  PutInt(block_, host::kReturnCode, 0);
  PutInt(block_, host::kDbmsReturnCode, 0);
  PutInt(block_, host::kResultSlot, 0);
  for (unsigned field : kArgumentFields) PutPointer(block_, field, 0);
  PutInt(block_, host::kCommand, kSteps[step].command);

  RequestBuilder& r = records_;
  auto text = [&](unsigned field, const std::string& value) { PutPointer(block_, field, r.Keep(value)); };
  switch (step) {
    case kConnect:
      // Mixed case, so that the module's upper-casing of the driver part shows.
      memcpy(block_ + host::kDbmsName, "Trace sample", 13);
      text(0x1AF, "scott");
      text(0x1A7, "sample");
      text(0x197, "admin");
      text(0x1B3, "RC");
      text(0x1B7, LongDbParm());
      text(0x19B, "srv1");
      break;
    case kPrepareEmp:
      text(0x1A3, "SELECT * FROM EMP");
      break;
    case kPrepareAllTypes:
      text(0x1A3, "SELECT * FROM ALLTYPES");
      break;
    case kPrepareMissingTable:
      text(0x1A3, "SELECT * FROM NOPE");
      break;
    case kPrepareWithParm:
    case kBindForInput: {
      if (step == kPrepareWithParm) text(0x1A3, "UPDATE EMP SET NAME = ? WHERE ID = ?");
      std::vector<void*> binds;
      auto bind = [&](int32_t type, int32_t length, const char* id, const void* value, int32_t indicator) {
        unsigned char* d = r.Record(0x18 + strlen(id) + 1);
        PutPointer(d, 0x00, value);
        PutInt(d, 0x04, indicator);
        PutInt(d, 0x08, length);
        PutInt(d, 0x10, type);
        memcpy(d + 0x18, id, strlen(id) + 1);
        binds.push_back(d);
      };
      double* rate = reinterpret_cast<double*>(r.Record(sizeof(double)));
      *rate = 0.125;
      unsigned char* pay = r.Record(16);
      QxvmStubMakeDecimal(pay, "-12.50");
      int32_t* id = reinterpret_cast<int32_t*>(r.Record(4));
      *id = 2;
      bind(2, 20, "P1", r.Keep("ALDER"), 0);
      bind(5, 4, "P2", id, 0);
      bind(3, 8, "RATE", rate, 0);
      bind(4, 16, "PAY", pay, 0);
      bind(2, 20, "GONE", r.Keep("x"), -1);
      PutPointer(block_, 0x1BF, r.HostList(binds));
      break;
    }
    case kTableInfo:
    case kColumnsInfo:
      text(0x1A3, "EMP");
      text(0x1E7, "SAMPLE");
      break;
    case kUniqueKey:
      text(0x1A3, "EMP");
      text(0x1E7, "SAMPLE");
      text(0x1AF, "U1");
      break;
    case kColumnInfo: {
      unsigned char* column = r.Record(4);
      PutPointer(column, 0, r.Keep("NAME"));
      PutPointer(block_, 0x1BF, column);
      break;
    }
    case kCheckTable: {
      unsigned char* check = r.Record(0x102 + 7);
      memcpy(check, "EMP", 4);
      memcpy(check + 0x102, "SAMPLE", 7);
      unsigned char* column = r.Record(4);
      PutPointer(column, 0, r.Keep("NAME"));
      PutPointer(block_, 0x1BF, check);
      PutPointer(block_, 0x1A3, column);
      break;
    }
    case kReadBlob:
    case kWriteBlob:
      text(0x1C3, "C_BLOB");
      text(0x1C7, "ALLTYPES");
      text(0x1A3, "WHERE C_LONG = 42");
      if (step == kWriteBlob) {
        unsigned char* length = r.Record(4);
        PutInt(length, 0, 10);
        PutPointer(block_, 0x1BF, length);
      }
      break;
    case kRemoteProcedure: {
      unsigned char* array = r.Record(0x2C);
      PutInt(array, 0x10, 5);
      PutInt16(array, 0x28, 1);
      PutInt16(array, 0x2A, 1);
      unsigned char* plain = r.Record(0x2C);
      PutInt(plain, 0x10, 1);
      text(0x1C3, "P1");
      PutPointer(block_, 0x1BF, r.HostList({array, plain}));
      break;
    }
    case kProcPrepare:
      text(0x1A3, "CREATE PROCEDURE P1 AS SELECT 1");
      break;
    case kOuterJoin: {
      unsigned char* record = r.Record(20);
      PutPointer(record, 16, r.Keep("{oj}"));
      PutPointer(block_, 0x1A3, record);
      break;
    }
    case kDebugMessage:
      text(0x1BF, "checkpoint reached");
      break;
    case kDialogConnect: {
      unsigned char* dialog = r.Record(0x32);
      PutPointer(dialog, 0x04, r.Keep("trace Sample"));
      PutPointer(dialog, 0x08, r.Keep("srv2"));
      PutPointer(dialog, 0x0C, r.Keep("admin"));
      PutPointer(dialog, 0x14, r.Keep("sample"));
      PutPointer(dialog, 0x18, r.Keep("scott"));
      PutPointer(dialog, 0x2A, r.Keep("RC"));
      PutPointer(dialog, 0x2E, r.Keep("PWD=lion;Timeout=5"));
      PutPointer(block_, 0x1BF, dialog);
      break;
    }
    default:
      break;  // the request needs nothing but its command
  }
}

void WholeSession::Send(int step) {
  Build(step);
  TraceMainDispatcherEntry()(block_);
}

std::string WithDriverPartUpperCased(const std::string& name) {
  std::string result = name;
  size_t blank = result.find(' ');
  if (blank == std::string::npos) return result;
  for (size_t i = blank; i < result.size(); ++i) {
    result[i] = static_cast<char>(toupper(static_cast<unsigned char>(result[i])));
  }
  return result;
}

std::string DifferenceFromBuilt(int index, const unsigned char* built, bool dbmsNameTaken,
                                const std::string& takenName) {
  unsigned char received[host::kBlockSize];
  if (!SampleDriverGetRequest(index, received, sizeof received)) return "the driver has no such request";
  unsigned char expected[host::kBlockSize];
  memcpy(expected, built, sizeof expected);
  memcpy(expected + host::kContextSlot, received + host::kContextSlot, 4);
  if (dbmsNameTaken) memcpy(expected + host::kDbmsName, takenName.c_str(), takenName.size() + 1);
  for (unsigned at = 0; at < host::kBlockSize; ++at) {
    if (expected[at] != received[at]) {
      char text[96];
      snprintf(text, sizeof text, "byte 0x%03x: built 0x%02x, the driver got 0x%02x", at, expected[at],
               received[at]);
      return text;
    }
  }
  return "";
}

unsigned char* FixedRequestBlock(int index) {
  static unsigned char* region = static_cast<unsigned char*>(
      VirtualAlloc(reinterpret_cast<void*>(0x31410000), 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (region == 0 || index < 0 || index > 15) return 0;
  unsigned char* block = region + 0x2b40 + index * RequestBuilder::kSize;
  memset(block, 0, RequestBuilder::kSize);
  PutInt(block, host::kHostHeap, 0x5EED0001);
  return block;
}
