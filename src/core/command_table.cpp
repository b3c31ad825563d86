#include "core/command_table.h"

#include "formatters/catalogue.h"
#include "formatters/columns.h"
#include "formatters/connect.h"
#include "formatters/dispatcher_lines.h"
#include "formatters/fetched_values.h"
#include "formatters/statement.h"
#include "vocabulary/dbi_commands.h"

namespace {

struct FormatterRow {
  int32_t code;
  RequestFormatter formatter;
  uint8_t needs;
};

// clang-format off

// What is written before a request is forwarded; every other command has
// its title line.
constexpr FormatterRow kPreCallRows[] = {
    {DBI_COMPILE,                 TraceStatement,       kAlways},
    {DBI_CONNECT,                 TraceConnect,         kAlways},
    {DBI_TABLE_INFO,              TraceTableInfo,       kAlways},
    {DBI_COLUMNS_INFO,            TraceColumnsInfo,     kAlways},
    {DBI_PREPARE,                 TraceStatement,       kAlways},
    {DBI_UNIQUE_KEY,              TraceUniqueKey,       kAlways},
    {DBI_COLUMN_INFO,             TraceColumnInfo,      kAlways},
    {DBI_DIALOG_CONNECT,          TraceDialogConnect,   kAlways},
    {DBI_COMPLETE_TABLE_INFO,     TraceTableInfo,       kAlways},
    {DBI_PROC_PREPARE,            TraceProcPrepare,     kAlways},
    {DBI_PARSE,                   TraceStatement,       kAlways},
    {DBI_RUNTIME_EXECUTE,         TraceStatement,       kAlways},
    {DBI_CHECK_TABLE,             TraceCheckTable,      kAlways},
    {DBI_READ_BLOB,               TraceReadBlob,        kAlways},
    {DBI_WRITE_BLOB,              TraceWriteBlob,       kAlways},
    {DBI_PREPARE_WITHPARM,        TraceStatement,       kAlways},
    {DBI_DEBUG_MESSAGE,           TraceDebugMessage,    kAlways},
    {DBI_PREPARE_FOR_INPUT_PARMS, TraceStatement,       kAlways},
    {DBI_BIND_FOR_INPUT_PARMS,    TraceBindValues,      kNeedsBindings},
    {DBI_RPC_EXECUTE,             TraceRemoteProcedure, kAlways},
};

// What is written after the driver has returned, besides the timing and
// the error line; nothing for every other command.
constexpr FormatterRow kPostCallRows[] = {
    {DBI_DESCRIBE,           TraceColumnDescriptions, kNeedsBindings | kNeedsSuccess},
    {DBI_FETCHNEXT,          TraceFetchedRow,         kNeedsFetchedValues | kNeedsSuccess},
    {DBI_SELBIND,            TraceColumnDescriptions, kNeedsBindings | kNeedsSuccess},
    {DBI_GET_AFFECTED_ROWS,  TraceAffectedRows,       kAlways},
    {DBI_GET_SELECT_ITEMS,   TraceSelectItemCount,    kAlways},
    {DBI_GET_SELECT_INFO,    TraceSelectBuffer,       kNeedsBindings},
    {DBI_BIND_SELECT_BUFFER, TraceSelectBuffer,       kNeedsBindings},
    {DBI_RTFETCHNEXT,        TraceFetchedBuffer,      kNeedsFetchedValues | kNeedsSuccess},
    {DBI_UNIQUE_KEY,         TraceUniqueKeyAnswer,    kAlways},
    {DBI_OUTERJOIN_SYNTAX,   TraceOuterJoinSyntax,    kAlways},
    {DBI_READ_BLOB,          TraceBlobLength,         kAlways},
};

// clang-format on

constexpr int32_t LargestCode() {
  int32_t largest = 0;
  for (const FormatterRow& row : kPreCallRows) largest = row.code > largest ? row.code : largest;
  for (const FormatterRow& row : kPostCallRows) largest = row.code > largest ? row.code : largest;
  return largest;
}

// The rows spread out by code, so that a command finds its entry in one
// step, as a jump table would; made by the compiler.
constexpr int32_t kTableSize = LargestCode() + 1;

struct CommandIndex {
  CommandEntry entries[kTableSize];
};

constexpr CommandIndex MakeIndex() {
  CommandIndex index = {};
  for (const FormatterRow& row : kPreCallRows) {
    index.entries[row.code].preCall = row.formatter;
    index.entries[row.code].preCallNeeds = row.needs;
  }
  for (const FormatterRow& row : kPostCallRows) {
    index.entries[row.code].postCall = row.formatter;
    index.entries[row.code].postCallNeeds = row.needs;
  }
  return index;
}

constexpr CommandIndex kIndex = MakeIndex();

constexpr CommandEntry kTitleOnly = {nullptr, nullptr, kAlways, kAlways};

}  // namespace

const CommandEntry& CommandEntryOf(int32_t code) {
  // Unsigned, so that negative codes fall outside too.
  uint32_t index = static_cast<uint32_t>(code);
  return index < static_cast<uint32_t>(kTableSize) ? kIndex.entries[index] : kTitleOnly;
}
