#include "vocabulary/dbi_commands.h"

namespace {

struct Row {
  int32_t code;
  DbiCommandEntry entry;
};

constexpr Row kRows[] = {
#define DBI_COMMAND(code, identifier, title, titleLevel, traits) \
  {code, {#identifier, title, titleLevel, traits}},
#define DBI_COMMAND_NAMED(code, identifier, name, title, titleLevel, traits) \
  {code, {name, title, titleLevel, traits}},
#define DBI_UNNAMED(code, title, titleLevel, traits) {code, {"", title, titleLevel, traits}},
#include "vocabulary/dbi_command_rows.h"
};

constexpr bool RowsGoUpFromOne() {
  int32_t previous = 0;
  for (const Row& row : kRows) {
    if (row.code <= previous) return false;
    previous = row.code;
  }
  return true;
}
static_assert(RowsGoUpFromOne(), "the rows go up by code, from 1 on");
constexpr int32_t kLastRowCode = kRows[sizeof kRows / sizeof kRows[0] - 1].code;

// The entries by code, from 0 to the last row's; codes without a row keep
// the empty entry.
struct DbiCommandEntries {
  DbiCommandEntry entries[kLastRowCode + 1];
};

constexpr DbiCommandEntries MakeEntries() {
  DbiCommandEntries table = {};
  for (DbiCommandEntry& entry : table.entries)
    entry = DbiCommandEntry{"", nullptr, kAtEveryLevel, 0};
  for (const Row& row : kRows) table.entries[row.code] = row.entry;
  return table;
}

// Made at compile time: the module's constant data holds it as it is.
constexpr DbiCommandEntries kEntries = MakeEntries();

}  // namespace

const DbiCommandEntry& DbiCommandEntryOf(int32_t code) {
  // Unsigned, so that negative codes fall outside too; entry 0 has no row.
  uint32_t index = static_cast<uint32_t>(code);
  return kEntries.entries[index <= static_cast<uint32_t>(kLastRowCode) ? index : 0];
}
