// Bad input: thousands of requests generated from a fixed seed. Every text
// field the module reads gets texts of every length from 0 to 300, around
// 1 KiB and the room of the module's output buffer, and up to 64 KiB (held
// texts up to their room, and one byte over it without a terminator); in
// code page 932 half of them end in a lone lead byte. Pointers are 0
// wherever the module may meet 0, counts are 0 and negative, list nodes
// have elements of 0, and every command code from -10 to 300 and the 32-bit
// extremes is sent. The fields a command does not read hold addresses that
// fault when touched.
//
// Every text and record ends where readable memory ends, so a read past a
// terminator or a record faults. For each request: no crash, the driver got
// the request as the host built it, the host's memory afterwards differs
// only in the bytes the module may write (context slot, the upper-cased
// driver part of the DBMS name, the cursors of the lists it walks, and 999,
// -1 and the message when no driver can be bound), and every host text the
// trace shows whole is in the trace whole.

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "faults/fault_figures.h"
#include "faults/expected_pieces.h"
#include "faults/guarded_memory.h"
#include "faults/request_maker.h"
#include "faults/text_rules_model.h"
#include "faults/whole_session.h"
#include "support/trace_test.h"

namespace {

const uint32_t kSeed = 0x5EED0932;

bool Present(const char* text) { return text != nullptr && text[0] != 0; }

bool DoubleByteCodePage() {
  CPINFO info = {};
  GetCPInfo(CP_ACP, &info);
  return info.MaxCharSize > 1;
}

// --- The fields a text may stand in ---------------------------------------

struct FocusInfo {
  const char* name;
  size_t heldRoom;  // a text held in its record: its room; 0 for a text reached by pointer
  std::vector<int32_t> commands;
};

const FocusInfo kFocus[kFocusCount] = {
    {"DBMS name",
     BlockRoom::DbmsName,
     {DBI_CONNECT, DBI_COMMIT, DBI_PREPARE, DBI_CURSOR_CONNECT, DBI_SHUTDOWN_INTERFACE}},
    {"error text",
     BlockRoom::ErrorText,
     {DBI_COMMIT, DBI_PREPARE, DBI_FETCHNEXT, DBI_GET_AFFECTED_ROWS, DBI_SHUTDOWN_INTERFACE, 300}},
    {"LOGID", 0, {DBI_CONNECT}},
    {"SERVER", 0, {DBI_CONNECT}},
    {"DATABASE", 0, {DBI_CONNECT}},
    {"USERID", 0, {DBI_CONNECT}},
    {"LOCK", 0, {DBI_CONNECT}},
    {"DBPARM", 0, {DBI_CONNECT}},
    {"statement text",
     0,
     {DBI_COMPILE, DBI_PREPARE, DBI_PARSE, DBI_RUNTIME_EXECUTE, DBI_PREPARE_WITHPARM,
      DBI_PREPARE_FOR_INPUT_PARMS}},
    {"table name", 0, {DBI_TABLE_INFO, DBI_COMPLETE_TABLE_INFO, DBI_COLUMNS_INFO, DBI_UNIQUE_KEY}},
    {"owner name", 0, {DBI_TABLE_INFO, DBI_COMPLETE_TABLE_INFO, DBI_COLUMNS_INFO, DBI_UNIQUE_KEY}},
    {"unique key user", 0, {DBI_UNIQUE_KEY}},
    {"procedure text", 0, {DBI_PROC_PREPARE}},
    {"blob column name", 0, {DBI_READ_BLOB, DBI_WRITE_BLOB}},
    {"blob table name", 0, {DBI_READ_BLOB, DBI_WRITE_BLOB}},
    {"blob clause", 0, {DBI_READ_BLOB, DBI_WRITE_BLOB}},
    {"remote procedure name", 0, {DBI_RPC_EXECUTE}},
    {"debug message", 0, {DBI_DEBUG_MESSAGE}},
    {"dialog DBMS name", 0, {DBI_DIALOG_CONNECT}},
    {"dialog SERVER", 0, {DBI_DIALOG_CONNECT}},
    {"dialog LOGID", 0, {DBI_DIALOG_CONNECT}},
    {"dialog DATA", 0, {DBI_DIALOG_CONNECT}},
    {"dialog USERID", 0, {DBI_DIALOG_CONNECT}},
    {"dialog LOCK", 0, {DBI_DIALOG_CONNECT}},
    {"dialog DBPARM", 0, {DBI_DIALOG_CONNECT}},
    {"column info name", 0, {DBI_COLUMN_INFO}},
    {"table check record's table name", 258, {DBI_CHECK_TABLE}},
    {"table check record's owner name", 0, {DBI_CHECK_TABLE}},
    {"table check column name", 0, {DBI_CHECK_TABLE}},
    {"bind identifier", 0, {DBI_BIND_FOR_INPUT_PARMS, DBI_PREPARE_WITHPARM}},
    {"bind text value", 0, {DBI_BIND_FOR_INPUT_PARMS, DBI_PREPARE_WITHPARM}},
    {"column name", 0, {DBI_DESCRIBE, DBI_SELBIND, DBI_FETCHNEXT}},
    {"column type name text", 0, {DBI_DESCRIBE, DBI_SELBIND}},
    {"fetched row text", 0, {DBI_FETCHNEXT}},
    {"fetched select buffer text", 0, {DBI_RTFETCHNEXT}},
    {"outer-join syntax text", 0, {DBI_OUTERJOIN_SYNTAX}},
};

// Every length up to 300, around 1 KiB and around the room of the module's
// output buffer (4 KiB, where a text stops fitting beside a line's start),
// the powers of two around 2 KiB to 64 KiB, and a dozen lengths between,
// drawn from `rng`.
std::vector<size_t> PointerTextLengths(Rng& rng) {
  std::vector<size_t> lengths;
  for (int i = 0; i < 12; ++i) lengths.push_back(1051 + rng.Below(65536 - 1051));
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t n = 1000; n <= 1050; ++n) lengths.push_back(n);
  for (size_t n = 4040; n <= 4094; ++n) lengths.push_back(n);
  for (size_t power = 2048; power <= 65536; power *= 2) {
    lengths.push_back(power - 1);
    lengths.push_back(power);
    if (power < 65536) lengths.push_back(power + 1);
  }
  return lengths;
}

// Block pointer fields; a command that does not read one finds an address
// there that faults.
const unsigned kPointerFields[] = {
    BlockField::LogId,     BlockField::Server,         BlockField::FirstArgument,
    BlockField::Database,  BlockField::UserId,         BlockField::Lock,
    BlockField::DbParm,    BlockField::SecondArgument, BlockField::ObjectName,
    BlockField::BlobTable, BlockField::ColumnList,     BlockField::SelectBuffer,
    BlockField::OwnerName};

// --- The run --------------------------------------------------------------

std::string currentCase;  // shown when the program dies on a case

LONG WINAPI TellTheCase(EXCEPTION_POINTERS* exception) {
  fprintf(stderr, "\nthe program faulted (code 0x%08lx at %p) on %s\n",
          static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
          exception->ExceptionRecord->ExceptionAddress, currentCase.c_str());
  fflush(stderr);
  return EXCEPTION_EXECUTE_HANDLER;
}

size_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return data.nFileSizeLow;
}

std::string ReadFrom(const std::string& path, size_t offset) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                            OPEN_EXISTING, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string bytes;
  SetFilePointer(file, static_cast<LONG>(offset), 0, FILE_BEGIN);
  char buffer[65536];
  DWORD read;
  while (ReadFile(file, buffer, sizeof buffer, &read, 0) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

class BadInputTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    doubleByte_ = DoubleByteCodePage();
    figuresName_ = std::string("60-bad-input-cp") + std::to_string(GetACP());
    ForgetFigures(figuresName_);
    // The program runs once per code page, maybe at the same time.
    tracePath = TestFilePath("-cp" + std::to_string(GetACP()) + ".log");
    DeleteFileA(tracePath.c_str());
    QxvmStubSetSetting("database", "DBTraceFile", tracePath.c_str());
    QxvmStubSetLogging(0);
    SetUnhandledExceptionFilter(&TellTheCase);
    liveBlock_ = liveArena_.Take(BlockField::Recorded);
  }
  void TearDown() override {
    if (GetPointer(liveBlock_, BlockField::ContextSlot) != nullptr) {
      ResetBlock(liveBlock_, true);
      SendPlainly(liveBlock_, 219);
    }
    TraceTest::TearDown();
  }

  // Zeroes the block; a live connection's keeps its context and DBMS name.
  void ResetBlock(unsigned char* block, bool keepConnection) {
    unsigned char slot[4];
    unsigned char name[BlockRoom::DbmsName];
    memcpy(slot, block + BlockField::ContextSlot, 4);
    memcpy(name, block + BlockField::DbmsName, BlockRoom::DbmsName);
    memset(block, 0, BlockField::Recorded);
    if (keepConnection) {
      memcpy(block + BlockField::ContextSlot, slot, 4);
      memcpy(block + BlockField::DbmsName, name, BlockRoom::DbmsName);
    }
    PutInt(block, BlockField::HostHeap, 0x5EED0001);
  }
  // Sends a request that is not one of the cases, the driver answering it
  // without a word.
  void SendPlainly(unsigned char* block, int32_t command) {
    DriverAnswer quiet = {0, 0, 0, nullptr, 0, 0, 1, 0};
    SampleDriverQueueAnswer(&quiet);
    PutInt(block, BlockField::Command, command);
    TraceMainDispatcherEntry()(block);
    SampleDriverReset();
  }
  void OpenLiveConnection(Rng& rng) {
    liveSettings_ = RandomSettings(rng, 70);
    liveSettings_.Apply();
    ResetBlock(liveBlock_, false);
    memcpy(liveBlock_ + BlockField::DbmsName, "TRACE SAMPLE", 13);
    SendPlainly(liveBlock_, 3);
    ASSERT_NE(nullptr, GetPointer(liveBlock_, BlockField::ContextSlot));
  }
  Settings RandomSettings(Rng& rng, int allOnPercent) {
    Settings s;
    if (rng.Chance(allOnPercent)) {
      s.level = 7;
      s.showBindings = s.timing = s.showDbiNames = 1;
      return s;
    }
    s.level = rng.Pick<uint32_t>({0, 1, 2, 3, 4, 7, 0xFFFFFFFF});
    s.showBindings = rng.Pick<uint32_t>({0, 1, 5});
    s.timing = rng.Pick<uint32_t>({0, 1});
    s.showDbiNames = rng.Pick<uint32_t>({0, 1});
    return s;
  }

  // A DBMS name for a connection's first request, of `length` bytes (128
  // for one that fills its room without a terminator), or of any length.
  std::string DbmsName(Rng& rng, RequestMaker& maker, size_t length, bool anyLength) {
    std::string name;
    switch (rng.Below(8)) {
      case 0:
        name = maker.RandomText(length);
        break;  // anything at all
      case 1:
        name = "TRACE" + std::string(1 + rng.Below(3), ' ') + "SAMPLE" +
               std::string(rng.Below(3), ' ');
        break;
      case 2:
        name = "trace " + maker.RandomText(rng.Below(20));
        break;
      case 3:
        name = " " + std::string("TRACE SAMPLE");
        break;
      case 4:
        name = "TRACE TRACE SAMPLE";
        break;
      case 5:
        name = "XYZ sam" + maker.RandomText(rng.Below(20));
        break;
      case 6:
        name = std::string(rng.Below(5), ' ');
        break;
      default:
        name = maker.RandomText(rng.Below(6)) + " SAMPLE " + maker.RandomText(rng.Below(20));
        break;
    }
    if (!anyLength) {
      if (name.size() > length) name.resize(length);
      while (name.size() < length) name += maker.RandomText(1);
    }
    return name;
  }

  // No module of this folder but the sample driver's may answer to a first
  // request's DBMS name: QXLAT90, QXTRC90 and QXVM90 are other programs.
  void AvoidOtherModules(char* name, size_t length) {
    Binding b = ModelBinding(std::string(name, length), true, doubleByte_);
    if (!b.nameTaken) return;
    std::string real = b.takenText.substr(b.realStart);
    if (real.compare(0, 3, "LAT") == 0 || real.compare(0, 3, "TRC") == 0 || real == "VM")
      name[b.realStart] = 'Q';
  }

  struct Outcome {
    long long piecesMissing = 0;
    long long outsideWrites = 0;
    long long piecesChecked = 0;
    long long firstRequests = 0;
    long long bound = 0;
    long long cursorsMoved = 0;
  };

  // Builds one request, sends it and checks everything that must hold.
  void RunCase(Rng& rng, Focus focus, size_t focusLength, int32_t command, bool firstRequest,
               bool forceError, Outcome* outcome) {
    GuardedArena arena;
    RequestMaker maker(rng, arena, doubleByte_, focus, focusLength);
    unsigned char* block = firstRequest ? arena.Take(BlockField::Recorded) : liveBlock_;
    ResetBlock(block, !firstRequest);
    Settings settings = liveSettings_;
    if (firstRequest) {
      settings = RandomSettings(rng, 40);
      settings.Apply();
    }

    // The fields of every request.
    PutInt(block, BlockField::Command, command);
    PutInt(block, BlockField::HostHeap, static_cast<int32_t>(rng.Next()));
    PutInt(block, BlockField::DriverLookupValue, static_cast<int32_t>(rng.Next()));
    int32_t rc = forceError || focus == kErrorText || rng.Chance(25)
                     ? rng.Pick<int32_t>(
                           {-1, 1, 100, 999, INT_MIN, INT_MAX, static_cast<int32_t>(rng.Next())})
                     : 0;
    if (rc == 0 && (forceError || focus == kErrorText)) rc = -1;
    PutInt(block, BlockField::ReturnCode, rc);
    PutInt(block, BlockField::DbmsReturnCode,
           rng.Chance(50) ? 0 : rng.Pick<int32_t>({-1, 1002, INT_MIN, INT_MAX}));
    maker.HeldText(block + BlockField::ErrorText, BlockRoom::ErrorText, kErrorText);
    PutInt(block, BlockField::ResultSlot, static_cast<int32_t>(rng.Next()));
    PutInt(block, BlockField::SelectCount, static_cast<int32_t>(rng.Next()));
    for (unsigned field : kPointerFields)
      PutPointer(block, field, reinterpret_cast<void*>(kPoison + field % 0x100));

    // The DBMS name: on a first request the one the module binds by.
    bool dialogNamed = false;
    std::string dialogDbms;
    if (firstRequest && command == DBI_DIALOG_CONNECT && rng.Chance(70)) {
      dialogNamed = true;
      dialogDbms = DbmsName(rng, maker, 0, true);
    }
    if (firstRequest && command == DBI_DIALOG_CONNECT && focus == kDialogDbmsName) {
      dialogNamed = true;
      dialogDbms = DbmsName(rng, maker, focusLength, false);
      maker.FocusPlacedByCaller();
    }
    if (firstRequest || command == DBI_CONNECT) {
      if (focus == kDbmsName) {
        std::string name = DbmsName(rng, maker, focusLength, false);
        memcpy(block + BlockField::DbmsName, name.data(), name.size());
        if (name.size() < BlockRoom::DbmsName) block[BlockField::DbmsName + name.size()] = 0;
        maker.FocusPlacedByCaller();
      } else if (firstRequest) {
        std::string name = DbmsName(rng, maker, 0, true).substr(0, 127);
        memcpy(block + BlockField::DbmsName, name.c_str(), name.size() + 1);
      } else {
        maker.HeldText(block + BlockField::DbmsName, BlockRoom::DbmsName, kDbmsName);
      }
    }

    // The fields the command reads.
    auto text = [&](unsigned field, Focus f) { PutPointer(block, field, maker.PointerText(f)); };
    // A record, or now and then 0 in its place; never 0 for the one that
    // holds the text of the chosen length.
    auto maybe = [&](unsigned field, const std::function<void*()>& make) {
      bool placed = maker.FocusPlaced();
      void* record = make();
      bool holdsFocus = !placed && maker.FocusPlaced();
      PutPointer(block, field, rng.Chance(10) && !holdsFocus ? nullptr : record);
    };
    switch (command) {
      case DBI_COMPILE:
      case DBI_PREPARE:
      case DBI_PARSE:
      case DBI_RUNTIME_EXECUTE:
      case DBI_PREPARE_FOR_INPUT_PARMS:
      case DBI_PROC_PREPARE:
        text(BlockField::FirstArgument,
             command == DBI_PROC_PREPARE ? kProcedureText : kStatementText);
        break;
      case DBI_PREPARE_WITHPARM:
        text(BlockField::FirstArgument, kStatementText);
        maybe(BlockField::SecondArgument, [&] { return maker.BindList(); });
        break;
      case DBI_BIND_FOR_INPUT_PARMS:
        maybe(BlockField::SecondArgument, [&] { return maker.BindList(); });
        break;
      case DBI_CONNECT:
        text(BlockField::LogId, kLogId);
        text(BlockField::Server, kServer);
        text(BlockField::Database, kDatabase);
        text(BlockField::UserId, kUserId);
        text(BlockField::Lock, kLock);
        text(BlockField::DbParm, kDbParm);
        break;
      case DBI_DIALOG_CONNECT:
        if (dialogNamed || (focus >= kDialogDbmsName && focus <= kDialogDbParm)) {
          PutPointer(block, BlockField::SecondArgument,
                     maker.DialogRecord(dialogNamed ? &dialogDbms : nullptr));
        } else {
          maybe(BlockField::SecondArgument, [&] { return maker.DialogRecord(nullptr); });
        }
        break;
      case DBI_TABLE_INFO:
      case DBI_COMPLETE_TABLE_INFO:
      case DBI_COLUMNS_INFO:
      case DBI_UNIQUE_KEY:
        text(BlockField::FirstArgument, kTableName);
        text(BlockField::OwnerName, kOwnerName);
        if (command == DBI_UNIQUE_KEY) text(BlockField::UserId, kKeyUser);
        break;
      case DBI_COLUMN_INFO:
        maybe(BlockField::SecondArgument, [&] { return maker.ColumnRecord(kColumnInfoName); });
        break;
      case DBI_CHECK_TABLE:
        if (focus == kCheckTableName || focus == kCheckOwner || focus == kCheckColumnName) {
          PutPointer(block, BlockField::FirstArgument, maker.ColumnRecord(kCheckColumnName));
          PutPointer(block, BlockField::SecondArgument, maker.CheckRecord());
        } else {
          maybe(BlockField::FirstArgument, [&] { return maker.ColumnRecord(kCheckColumnName); });
          maybe(BlockField::SecondArgument, [&] { return maker.CheckRecord(); });
        }
        break;
      case DBI_READ_BLOB:
      case DBI_WRITE_BLOB:
        text(BlockField::ObjectName, kBlobColumn);
        text(BlockField::BlobTable, kBlobTable);
        text(BlockField::FirstArgument, kBlobClause);
        if (command == DBI_READ_BLOB)
          maybe(BlockField::ResultSlot, [&] { return maker.RandomRecord(4); });
        if (command == DBI_WRITE_BLOB)
          maybe(BlockField::SecondArgument, [&] { return maker.RandomRecord(4); });
        break;
      case DBI_RPC_EXECUTE:
        text(BlockField::ObjectName, kProcedureName);
        maybe(BlockField::SecondArgument, [&] { return maker.ProcedureList(); });
        break;
      case DBI_DEBUG_MESSAGE:
        text(BlockField::SecondArgument, kDebugMessage);
        break;
      case DBI_DESCRIBE:
      case DBI_SELBIND:
      case DBI_FETCHNEXT:
        maybe(BlockField::ColumnList, [&] { return maker.ColumnList(); });
        break;
      case DBI_GET_SELECT_INFO:
      case DBI_BIND_SELECT_BUFFER:
      case DBI_RTFETCHNEXT:
        maker.SelectBuffer(block);
        break;
      case DBI_OUTERJOIN_SYNTAX:
        maybe(BlockField::FirstArgument, [&] { return maker.OuterJoinRecord(); });
        PutPointer(block, BlockField::ResultSlot, maker.PointerText(kSyntaxText));
        break;
      default:
        break;
    }

    if (firstRequest) {
      char* held = reinterpret_cast<char*>(block + BlockField::DbmsName);
      AvoidOtherModules(held, strnlen(held, BlockRoom::DbmsName));
      if (command == DBI_DIALOG_CONNECT &&
          GetPointer(block, BlockField::SecondArgument) != nullptr && Present(maker.dialogName)) {
        AvoidOtherModules(maker.dialogName, strlen(maker.dialogName));
      }
    }

    // Every case holds its text of the chosen length somewhere the command
    // reads.
    EXPECT_TRUE(focus == kNoFocus || maker.FocusPlaced())
        << kFocus[focus].name << " for command " << command;

    // What the module will make of the connection's first request.
    Binding binding;
    bool nameFromBlock = false, nameFromDialog = false;
    // A later connect on the live connection is checked against the driver
    // it is bound to, SAMPLE's.
    const bool laterConnect =
        !firstRequest && (command == DBI_CONNECT || command == DBI_DIALOG_CONNECT);
    if (firstRequest || laterConnect) {
      const char* bound = firstRequest ? nullptr : "SAMPLE";
      const char* held = reinterpret_cast<const char*>(block + BlockField::DbmsName);
      bool terminated = strnlen(held, BlockRoom::DbmsName) < BlockRoom::DbmsName;
      if (command == DBI_DIALOG_CONNECT &&
          GetPointer(block, BlockField::SecondArgument) != nullptr && Present(maker.dialogName)) {
        nameFromDialog = true;
        binding = ModelBinding(maker.dialogName, true, doubleByte_, 0, bound);
      } else {
        nameFromBlock = true;
        binding =
            ModelBinding(terminated ? std::string(held) : std::string(held, BlockRoom::DbmsName),
                         terminated, doubleByte_, held[BlockRoom::DbmsName], bound);
      }
    }
    const bool reachesDriver = (!firstRequest && !laterConnect) || binding.bound;
    if (firstRequest) ++outcome->firstRequests;
    if (firstRequest && binding.bound) ++outcome->bound;

    char description[200];
    snprintf(description, sizeof description, "command %ld, %s, %s of %u bytes",
             static_cast<long>(command),
             firstRequest ? "a connection's first request" : "on an open connection",
             focus == kNoFocus ? "no text in focus" : kFocus[focus].name,
             static_cast<unsigned>(focusLength));
    currentCase = description;
    SCOPED_TRACE(description);

    RegionSnapshot before;
    before.Take(arena.Regions());
    if (!firstRequest) before.Take(GuardedArena::Region{liveBlock_, BlockField::Recorded});
    unsigned char built[BlockField::Recorded];
    memcpy(built, block, sizeof built);
    SampleDriverReset();
    // The driver answers without touching the block: it repeats the codes
    // the block holds.
    DriverAnswer answer = {0, rc, GetInt(block, BlockField::DbmsReturnCode), nullptr, 0, 0, 1, 0};
    SampleDriverQueueAnswer(&answer);
    size_t traceStart = FileSize(tracePath);

    EXPECT_EQ(0, TraceMainDispatcherEntry()(block));

    // The driver got the request as the host built it.
    std::string expectedName;
    if (nameFromBlock && binding.nameTaken) expectedName = binding.takenText;
    EXPECT_EQ(reachesDriver ? 1 : 0, SampleDriverRequestCount());
    if (reachesDriver && SampleDriverRequestCount() == 1) {
      std::string difference = DifferenceFromBuilt(0, built, !expectedName.empty(), expectedName);
      EXPECT_EQ("", difference);
    }

    // The host's memory holds only the module's own writes.
    for (size_t r = 0; r < before.Count(); ++r) {
      const GuardedArena::Region& region = before.RegionAt(r);
      std::vector<unsigned char> expected = before.CopyAt(r);
      const unsigned char* actual = region.start;
      if (region.start == block) {
        memcpy(&expected[BlockField::ContextSlot], actual + BlockField::ContextSlot, 4);
        if (!expectedName.empty())
          memcpy(&expected[BlockField::DbmsName], expectedName.c_str(), expectedName.size());
        if ((firstRequest || laterConnect) && !binding.bound) {
          PutInt(expected.data(), BlockField::ReturnCode, 999);
          PutInt(expected.data(), BlockField::DbmsReturnCode, -1);
          memcpy(&expected[0], binding.message.c_str(), binding.message.size() + 1);
        }
      }
      for (const ListInfo& list : maker.lists) {
        if (region.start == list.header && GetPointer(actual, HostList::Cursor) == list.walkEnd) {
          PutPointer(expected.data(), HostList::Cursor, list.walkEnd);
          ++outcome->cursorsMoved;
        }
      }
      if (nameFromDialog && binding.nameTaken &&
          region.start == reinterpret_cast<unsigned char*>(maker.dialogName)) {
        memcpy(expected.data(), binding.takenText.data(), binding.takenText.size());
      }
      for (size_t at = 0; at < region.size; ++at) {
        if (expected[at] != actual[at]) {
          ++outcome->outsideWrites;
          ADD_FAILURE() << "host memory changed: region " << r << " (" << region.size << " bytes"
                        << (region.start == block ? ", the request block" : "") << "), byte 0x"
                        << std::hex << at << ": was 0x" << int(before.CopyAt(r)[at])
                        << ", expected 0x" << int(expected[at]) << ", is 0x" << int(actual[at]);
          break;
        }
      }
    }

    // Every host text the trace shows whole is there whole; a later connect
    // that is refused shows its refusal as its error.
    if (reachesDriver || laterConnect) {
      std::string trace = ReadFrom(tracePath, traceStart);
      for (const ExpectedPiece& piece : ExpectedPieces(block, settings)) {
        ++outcome->piecesChecked;
        if (!InTrace(trace, piece)) {
          ++outcome->piecesMissing;
          ADD_FAILURE() << "not in the trace"
                        << (piece.followers.empty() ? "" : " with its end where it ends") << ": "
                        << Escaped(piece.text.substr(0, 200))
                        << "\ntrace: " << Escaped(trace.substr(0, 600));
        }
      }
    } else {
      std::string trace = ReadFrom(tracePath, traceStart);
      if (trace.find(binding.message) == std::string::npos) ++outcome->piecesMissing;
      EXPECT_NE(std::string::npos, trace.find("\r\n" + binding.message))
          << "the message of a failed binding";
    }

    // A first request's connection ends here; the live one goes on, or
    // opens again after a shutdown.
    if (firstRequest && GetPointer(block, BlockField::ContextSlot) != nullptr) {
      ResetBlock(block, true);
      SendPlainly(block, 219);
    }
    if (!firstRequest) {
      memcpy(liveBlock_ + BlockField::DbmsName, "TRACE SAMPLE", 13);
      if (GetPointer(liveBlock_, BlockField::ContextSlot) == nullptr) OpenLiveConnection(rng);
    }
    currentCase.clear();
  }

  bool doubleByte_ = false;
  std::string figuresName_;
  GuardedArena liveArena_;
  unsigned char* liveBlock_ = nullptr;
  Settings liveSettings_;
};

TEST_F(BadInputTest, GeneratedRequestsStayInsideTheirBuffersAndChangeOnlyWhatTheModuleOwns) {
  Rng rng(kSeed ^ GetACP());
  HostBalance before = Balance();
  OpenLiveConnection(rng);
  Outcome outcome;
  long long cases = 0;

  // Each text field in turn, at every length.
  for (int f = 0; f < kFocusCount; ++f) {
    const FocusInfo& focus = kFocus[f];
    std::vector<size_t> lengths;
    if (focus.heldRoom != 0) {
      for (size_t n = 0; n <= focus.heldRoom; ++n) lengths.push_back(n);
    } else {
      lengths = PointerTextLengths(rng);
    }
    for (size_t length : lengths) {
      int32_t command = focus.commands[rng.Below(static_cast<uint32_t>(focus.commands.size()))];
      bool first = f == kDbmsName ? (command != DBI_CONNECT || rng.Chance(50)) : rng.Chance(20);
      RunCase(rng, static_cast<Focus>(f), length, command, first, false, &outcome);
      ++cases;
      if (HasFatalFailure() || outcome.outsideWrites + outcome.piecesMissing > 20) return;
    }
  }
  // Every command code, on an open connection, as a first request, and
  // failing.
  std::vector<int32_t> codes;
  for (int32_t code = -10; code <= 300; ++code) codes.push_back(code);
  for (int32_t code : {INT_MIN, INT_MIN + 1, -65536, 65536, INT_MAX - 1, INT_MAX})
    codes.push_back(code);
  for (int32_t code : codes) {
    for (int variant = 0; variant < 3; ++variant) {
      RunCase(rng, kNoFocus, 0, code, variant == 1, variant == 2, &outcome);
      ++cases;
      if (HasFatalFailure() || outcome.outsideWrites + outcome.piecesMissing > 20) return;
    }
  }

  ResetBlock(liveBlock_, true);
  SendPlainly(liveBlock_, 219);
  HostBalance after = Balance();
  FigureRow row;
  row.area = "Bad input";
  row.what = std::string("generated requests, code page ") + std::to_string(GetACP()) +
             ": every text field at every length to 300, around 1 KiB and up to 64 KiB" +
             (doubleByte_ ? " (half ending in a lone lead byte)" : "") +
             "; 0 pointers, counts 0 and negative, elements of 0; every command -10 to 300 and the "
             "32-bit extremes";
  row.times = cases;
  row.linesLost = outcome.piecesMissing;
  row.blocksLeaked =
      after.outstanding - before.outstanding + after.heapOutstanding - before.heapOutstanding;
  row.badFrees =
      after.badFrees - before.badFrees + after.overruns - before.overruns + outcome.outsideWrites;
  EXPECT_EQ(0, row.blocksLeaked);
  EXPECT_EQ(0, row.badFrees);
  row.note = std::to_string(outcome.firstRequests) + " of them first requests (" +
             std::to_string(outcome.bound) + " bound), " + std::to_string(outcome.piecesChecked) +
             " host texts found whole in the trace, " + std::to_string(outcome.cursorsMoved) +
             " list walks; every text and record ended at unreadable "
             "memory; host memory changed only where the module may write";
  RecordFigures(figuresName_, {row});
}

}  // namespace
