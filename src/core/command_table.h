#pragma once
// What the dispatcher writes for each DBI command: the formatter that
// traces the request before it is forwarded, the one that traces what the
// driver returned, and the settings and outcome each needs. A command
// without a pre-call formatter is traced by its title line (its title from
// OperationTitle); one without a post-call formatter has nothing after the
// call but the timing and the error line. Found by code in one step.

#include <stdint.h>

#include "formatters/trace_settings.h"
#include "host/request_view.h"
#include "output/line_builder.h"

typedef void (*RequestFormatter)(const RequestView& request, const TraceSettings& settings,
                                 LineBuilder& line);

// What a formatter of the table needs before it runs, as bits.
enum FormatterNeeds : uint8_t {
  kAlways = 0,
  kNeedsBindings = 1,       // ShowBindings non-zero
  kNeedsFetchedValues = 2,  // LEVEL's fetched values
  kNeedsSuccess = 4,        // the driver's return code 0
};

struct CommandEntry {
  RequestFormatter preCall;   // a null pointer: the title line
  RequestFormatter postCall;  // a null pointer: nothing
  uint8_t preCallNeeds;
  uint8_t postCallNeeds;
};

// The entries by code, from 0 on, made by the compiler from the rows of
// command_table.cpp. Entry 0 has none of its own: every code outside the
// table is traced by its title alone, as code 0 is.
enum : uint32_t { kCommandTableSize = 256 };
struct CommandTable {
  CommandEntry entries[kCommandTableSize];
};
extern const CommandTable kCommandTable;

// Returns the entry of `code`, in one step, as a jump table would find it.
inline const CommandEntry& CommandEntryOf(int32_t code) {
  // Unsigned, so that negative codes fall outside too.
  uint32_t index = static_cast<uint32_t>(code);
  return kCommandTable.entries[index < kCommandTableSize ? index : 0];
}

// Returns whether a formatter with `needs` runs under `settings` for a
// request that ended with `returnCode`.
inline bool NeedsAreMet(uint8_t needs, const TraceSettings& settings, int32_t returnCode) {
  if (needs == kAlways) return true;
  if ((needs & kNeedsBindings) && settings.showBindings == 0) return false;
  if ((needs & kNeedsFetchedValues) && !settings.level.fetchedValues) return false;
  if ((needs & kNeedsSuccess) && returnCode != 0) return false;
  return true;
}
