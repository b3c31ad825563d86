#include "core/command_table.h"

#include "formatters/catalogue.h"
#include "formatters/column_descriptions.h"
#include "formatters/connect.h"
#include "formatters/short_lines.h"
#include "formatters/fetched_values.h"
#include "formatters/statement.h"
#include "vocabulary/dbi_commands.h"

namespace {

// The row does not say when its formatter runs: the list it stands in decides that.
struct FormatterRow {
  int32_t code;
  RequestFormatter formatter;
  // FormatterNeeds bits joined with |, all of which must be met: kNeedsBindings | kNeedsSuccess is
  // 5, and asks for both ShowBindings and a return code of 0.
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

constexpr bool EveryRowFits() {
  for (const FormatterRow& row : kPreCallRows) {
    // Codes 1 to 255 pass. A code of 0 or below stops at the first test, before the cast could
    // turn a negative one into a large number, and 256 stops at the second.
    if (row.code <= 0 || static_cast<uint32_t>(row.code) >= kCommandTableSize) return false;
  }
  for (const FormatterRow& row : kPostCallRows) {
    if (row.code <= 0 || static_cast<uint32_t>(row.code) >= kCommandTableSize) return false;
  }
  return true;
}
// Entry 0 stands for every code outside the table: no row may take it.
static_assert(EveryRowFits(), "every command of the table has a code from 1 to 255");

constexpr CommandTable MakeTable() {
  // The empty braces zero every entry, and the lookup relies on it: a null formatter stands for
  // the title line before the call and for nothing after it, and needs of 0 are kAlways.
  CommandTable table = {};
  for (const FormatterRow& row : kPreCallRows) {
    // A code may stand only once in each list: a second row would silently replace the first, and
    // EveryRowFits does not look for duplicates.
    table.entries[row.code].preCall = row.formatter;
    table.entries[row.code].preCallNeeds = row.needs;
  }
  for (const FormatterRow& row : kPostCallRows) {
    // Only the post-call half is written here, so a command in both lists, such as DBI_UNIQUE_KEY
    // or DBI_READ_BLOB, keeps the pre-call formatter set above.
    table.entries[row.code].postCall = row.formatter;
    table.entries[row.code].postCallNeeds = row.needs;
  }
  return table;
}

}  // namespace

// Made at compile time: the module's constant data holds it as it is.
constexpr CommandTable kCommandTable = MakeTable();
