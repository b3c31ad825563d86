/*
 * Plays a fixed session of requests through one block that the caller supplies. Send has Build
 * clear the block's arguments and fill in those of one step, then passes the block to the
 * dispatcher. The steps are meant to run in index order, because the DBMS name, the context slot
 * and what the driver published carry over from one to the next. The free functions at the end
 * help a test work out the expected name, compare a built block with what the driver recorded, and
 * get blocks at constant addresses.
 */
#include "faults/whole_session.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "support/trace_test.h"

namespace {

// The values are both the order of the session and the indexes into kSteps. Steps are kept apart
// from commands because several share one: the four fetches and the fetch past the end all send
// DBI_FETCHNEXT.
enum Step {
  kConnect,
  kPrepareEmp,
  kSelectItems,
  kDescribe,
  kFetch1,
  kFetch2,
  kFetch3,
  kFetch4,
  kFetchEnd,
  kAffectedRows,
  kPrepareAllTypes,
  kSelectInfo,
  kBindSelectBuffer,
  kBufferFetch1,
  kBufferFetch2,
  kPrepareWithParm,
  kBindForInput,
  kExecForInput,
  kAffectedRowsAfterBinds,
  kTableInfo,
  kColumnsInfo,
  kUniqueKey,
  kColumnInfo,
  kCheckTable,
  kReadBlob,
  kWriteBlob,
  kRemoteProcedure,
  kProcPrepare,
  kOuterJoin,
  kDebugMessage,
  kPrepareMissingTable,
  kDescribeFails,
  kCommit,
  kShutdown,
  kDialogConnect,
  kSecondCommit,
  kSecondShutdown,
  kStepCount
};

struct StepInfo {
  int32_t command;
  const char* name;
};

// Rows match Step by position alone. A missing row still compiles: the later ones move up and the
// last step is left with command 0 and a null name.
const StepInfo kSteps[kStepCount] = {
    {DBI_CONNECT, "connect"},
    {DBI_PREPARE, "prepare EMP"},
    {DBI_GET_SELECT_ITEMS, "select items"},
    {DBI_DESCRIBE, "describe"},
    {DBI_FETCHNEXT, "fetch 1"},
    {DBI_FETCHNEXT, "fetch 2"},
    {DBI_FETCHNEXT, "fetch 3"},
    {DBI_FETCHNEXT, "fetch 4"},
    {DBI_FETCHNEXT, "fetch past the end"},
    {DBI_GET_AFFECTED_ROWS, "affected rows"},
    {DBI_PREPARE, "prepare ALLTYPES"},
    {DBI_GET_SELECT_INFO, "select info"},
    {DBI_BIND_SELECT_BUFFER, "bind select buffer"},
    {DBI_RTFETCHNEXT, "buffer fetch 1"},
    {DBI_RTFETCHNEXT, "buffer fetch 2"},
    {DBI_PREPARE_WITHPARM, "prepare with binds"},
    {DBI_BIND_FOR_INPUT_PARMS, "bind for input"},
    {DBI_EXEC_FOR_INPUT_PARMS, "execute for input"},
    {DBI_GET_AFFECTED_ROWS, "affected rows after binds"},
    {DBI_TABLE_INFO, "table info"},
    {DBI_COLUMNS_INFO, "columns info"},
    {DBI_UNIQUE_KEY, "unique key"},
    {DBI_COLUMN_INFO, "column info"},
    {DBI_CHECK_TABLE, "check table"},
    {DBI_READ_BLOB, "read blob"},
    {DBI_WRITE_BLOB, "write blob"},
    {DBI_RPC_EXECUTE, "remote procedure"},
    {DBI_PROC_PREPARE, "procedure prepare"},
    {DBI_OUTERJOIN_SYNTAX, "outer join syntax"},
    {DBI_DEBUG_MESSAGE, "debug message"},
    {DBI_PREPARE, "prepare a missing table"},
    {DBI_DESCRIBE, "describe that fails"},
    {DBI_COMMIT, "commit"},
    {DBI_SHUTDOWN_INTERFACE, "shutdown"},
    {DBI_DIALOG_CONNECT, "dialog connect"},
    {DBI_COMMIT, "second commit"},
    {DBI_SHUTDOWN_INTERFACE, "second shutdown"},
};

// A DBMS parameter text longer than a kilobyte, with a password in it.
std::string LongDbParm() {
  return "ConnectString='DSN=sample;UID=scott;PWD=tiger';Timeout=30;Comment='" +
         std::string(1100, 'c') + "'";
}

}  // namespace

// Keeps only the pointer, and every Build writes through it, so the block must outlive its use by
// the session.
WholeSession::WholeSession(unsigned char* block) : block_(block) {}

int WholeSession::StepCount() { return kStepCount; }
int32_t WholeSession::Command(int step) { return kSteps[step].command; }
const char* WholeSession::Name(int step) { return kSteps[step].name; }
int WholeSession::ReconnectStep() { return kDialogConnect; }

void WholeSession::Build(int step) {
  // One zero byte empties the text; whatever followed it stays in the block.
  block_[BlockField::ErrorText] = 0;
  PutInt(block_, BlockField::ReturnCode, 0);
  PutInt(block_, BlockField::DbmsReturnCode, 0);
  PutInt(block_, BlockField::ResultSlot, 0);
  // Every field that one request sets and the next may not find. The DBMS
  // name, the host heap handle, the context slot and what the driver
  // published (column list, select buffer) stay.
  for (unsigned field : kBlockArgumentFields) PutPointer(block_, field, nullptr);
  PutInt(block_, BlockField::Command, kSteps[step].command);

  RequestBuilder& r = records_;
  auto text = [&](unsigned field, const std::string& value) {
    PutPointer(block_, field, r.Keep(value));
  };
  switch (step) {
    // This name is stored in the block itself, 12 characters and a terminator, while the other
    // texts are reached by pointer. Build does not clear it, so later steps still carry it.
    case kConnect:
      // Mixed case, so that the module's upper-casing of the driver part shows.
      memcpy(block_ + BlockField::DbmsName, "Trace sample", 13);
      text(BlockField::UserId, "scott");
      text(BlockField::Database, "sample");
      text(BlockField::LogId, "admin");
      text(BlockField::Lock, "RC");
      text(BlockField::DbParm, LongDbParm());
      text(BlockField::Server, "srv1");
      break;
    case kPrepareEmp:
      text(BlockField::FirstArgument, "SELECT * FROM EMP");
      break;
    case kPrepareAllTypes:
      text(BlockField::FirstArgument, "SELECT * FROM ALLTYPES");
      break;
    case kPrepareMissingTable:
      text(BlockField::FirstArgument, "SELECT * FROM NOPE");
      break;
    // Both steps send the same five binds, but only the prepare has a statement; for kBindForInput
    // the first argument stays null from the clearing above.
    case kPrepareWithParm:
    case kBindForInput: {
      if (step == kPrepareWithParm)
        text(BlockField::FirstArgument, "UPDATE EMP SET NAME = ? WHERE ID = ?");
      std::vector<void*> binds;
      // The identifier sits at the end of the record, so each descriptor is only as long as its
      // name needs: P1 takes three bytes there, terminator included.
      auto bind = [&](int32_t type, int32_t length, const char* id, const void* value,
                      int32_t indicator) {
        unsigned char* d = r.Record(BindField::Identifier + strlen(id) + 1);
        PutPointer(d, BindField::Value, value);
        PutInt(d, BindField::Indicator, indicator);
        PutInt(d, BindField::Length, length);
        PutInt(d, BindField::Type, type);
        memcpy(d + BindField::Identifier, id, strlen(id) + 1);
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
      // Pairs a negative indicator with a real value, so output that shows x has ignored the
      // indicator.
      bind(2, 20, "GONE", r.Keep("x"), -1);
      PutPointer(block_, BlockField::SecondArgument, r.HostList(binds));
      break;
    }
    case kTableInfo:
    case kColumnsInfo:
      text(BlockField::FirstArgument, "EMP");
      text(BlockField::OwnerName, "SAMPLE");
      break;
    case kUniqueKey:
      text(BlockField::FirstArgument, "EMP");
      text(BlockField::OwnerName, "SAMPLE");
      text(BlockField::UserId, "U1");
      break;
    case kColumnInfo: {
      unsigned char* column = r.Record(4);
      PutPointer(column, 0, r.Keep("NAME"));
      PutPointer(block_, BlockField::SecondArgument, column);
      break;
    }
    case kCheckTable: {
      unsigned char* check = r.Record(CheckField::OwnerName + 7);
      memcpy(check, "EMP", 4);
      memcpy(check + CheckField::OwnerName, "SAMPLE", 7);
      unsigned char* column = r.Record(4);
      PutPointer(column, 0, r.Keep("NAME"));
      // The check record goes in the second argument and the column record in the first, whereas
      // kColumnInfo passes its column record in the second.
      PutPointer(block_, BlockField::SecondArgument, check);
      PutPointer(block_, BlockField::FirstArgument, column);
      break;
    }
    case kReadBlob:
    case kWriteBlob:
      text(BlockField::ObjectName, "C_BLOB");
      text(BlockField::BlobTable, "ALLTYPES");
      text(BlockField::FirstArgument, "WHERE C_LONG = 42");
      // Only the write passes a length, and by pointer; for the read the second argument stays
      // null.
      if (step == kWriteBlob) {
        unsigned char* length = r.Record(4);
        PutInt(length, 0, 10);
        PutPointer(block_, BlockField::SecondArgument, length);
      }
      break;
    case kRemoteProcedure: {
      unsigned char* array = r.Record(ParameterField::Size);
      PutInt(array, ParameterField::Type, 5);
      PutInt16(array, ParameterField::ByReference, 1);
      PutInt16(array, ParameterField::IsArray, 1);
      unsigned char* plain = r.Record(ParameterField::Size);
      PutInt(plain, ParameterField::Type, 1);
      text(BlockField::ObjectName, "P1");
      PutPointer(block_, BlockField::SecondArgument, r.HostList({array, plain}));
      break;
    }
    case kProcPrepare:
      text(BlockField::FirstArgument, "CREATE PROCEDURE P1 AS SELECT 1");
      break;
    case kOuterJoin: {
      unsigned char* record = r.Record(20);
      PutPointer(record, 16, r.Keep("{oj}"));
      PutPointer(block_, BlockField::FirstArgument, record);
      break;
    }
    case kDebugMessage:
      text(BlockField::SecondArgument, "checkpoint reached");
      break;
    // The second connection takes its name from this record. The block's own DbmsName is not
    // touched here and still holds what the earlier steps left.
    case kDialogConnect: {
      unsigned char* dialog = r.Record(DialogField::Size);
      PutPointer(dialog, DialogField::DbmsName, r.Keep("trace Sample"));
      PutPointer(dialog, DialogField::Server, r.Keep("srv2"));
      PutPointer(dialog, DialogField::LogId, r.Keep("admin"));
      PutPointer(dialog, DialogField::Data, r.Keep("sample"));
      PutPointer(dialog, DialogField::UserId, r.Keep("scott"));
      PutPointer(dialog, DialogField::Lock, r.Keep("RC"));
      PutPointer(dialog, DialogField::DbParm, r.Keep("PWD=lion;Timeout=5"));
      PutPointer(block_, BlockField::SecondArgument, dialog);
      break;
    }
    default:
      break;  // the request needs nothing but its command
  }
}

// The reply stays in the block only until the next Build, which resets the error text and return
// codes, so read them before sending another step.
void WholeSession::Send(int step) {
  Build(step);
  TraceMainDispatcherEntry()(block_);
}

// Converts from the first blank to the end, so "Trace sample" becomes "Trace SAMPLE"; a name
// without a blank comes back unchanged.
std::string WithDriverPartUpperCased(const std::string& name) {
  std::string result = name;
  size_t blank = result.find(' ');
  if (blank == std::string::npos) return result;
  for (size_t i = blank; i < result.size(); ++i) {
    // The cast matters for bytes above 0x7F, which toupper must not receive as negative values.
    result[i] = static_cast<char>(toupper(static_cast<unsigned char>(result[i])));
  }
  return result;
}

std::string DifferenceFromBuilt(int index, const unsigned char* built, bool dbmsNameTaken,
                                const std::string& takenName) {
  unsigned char received[BlockField::Recorded];
  if (!SampleDriverGetRequest(index, received, sizeof received))
    return "the driver has no such request";
  unsigned char expected[BlockField::Recorded];
  memcpy(expected, built, sizeof expected);
  // The context slot is copied from the received block, so a change there is never reported as a
  // difference.
  memcpy(expected + BlockField::ContextSlot, received + BlockField::ContextSlot, 4);
  if (dbmsNameTaken)
    memcpy(expected + BlockField::DbmsName, takenName.c_str(), takenName.size() + 1);
  for (unsigned at = 0; at < BlockField::Recorded; ++at) {
    if (expected[at] != received[at]) {
      char text[96];
      snprintf(text, sizeof text, "byte 0x%03x: built 0x%02x, the driver got 0x%02x", at,
               expected[at], received[at]);
      return text;
    }
  }
  return "";
}

unsigned char* FixedRequestBlock(int index) {
  // Runs once, on the first call. If the address range is already taken, region stays null and
  // every later call returns 0 as well.
  static unsigned char* region = static_cast<unsigned char*>(VirtualAlloc(
      reinterpret_cast<void*>(0x31410000), 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (region == 0 || index < 0 || index > 15) return 0;
  // Block 0 lies at 0x31412B40 and the others follow at steps of kSize. All 16 fit in the region
  // only while kSize is at most 3404 bytes (0xD4C0 / 16).
  unsigned char* block = region + 0x2b40 + index * RequestBuilder::kSize;
  // Asking for the same index again wipes the block that an earlier caller may still be using.
  memset(block, 0, RequestBuilder::kSize);
  PutInt(block, BlockField::HostHeap, 0x5EED0001);
  return block;
}
