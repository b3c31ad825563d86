#pragma once
// The DBI command codes, as the request block carries them, and what the
// vocabulary knows of each: its name as the command-name label shows it,
// its operation title and its traits. All of it made from the rows of
// dbi_command_rows.h.

#include <stdint.h>

// Which LEVEL bit a title needs (level_flags.h).
enum DbiTitleLevel : uint8_t {
  kAtEveryLevel,
  kWithSelectDescriptions,  // bit 1
  kWithFurtherTitles,       // bit 2
};

// What sets a command apart, as bits.
enum DbiCommandTraits : uint8_t {
  kNoticeFree = 1,  // a first request that opens the trace file without the notice
  kOwnHeading = 2,  // a connect request: its heading is its own text, not its title
};

// Every named code.
enum DbiCommand : int32_t {
#define DBI_COMMAND(code, identifier, title, titleLevel, traits) identifier = code,
#define DBI_COMMAND_NAMED(code, identifier, name, title, titleLevel, traits) identifier = code,
#define DBI_UNNAMED(code, title, titleLevel, traits)
#include "vocabulary/dbi_command_rows.h"
};

struct DbiCommandEntry {
  const char* name;   // the empty text for a code without a name
  const char* title;  // a null pointer for a code without a title
  uint8_t titleLevel;
  uint8_t traits;
};

// Returns the entry of `code`; a code without a row has an entry of empty
// name, no title and no traits.
const DbiCommandEntry& DbiCommandEntryOf(int32_t code);

// Returns the name of `code`, or the empty text for a code without a name
// (every code outside 1 to 271 among them). Never a null pointer.
inline const char* DbiCommandName(int32_t code) { return DbiCommandEntryOf(code).name; }

// Whether a request of `code` that opens the trace file does so without the
// trace-enabled notice.
inline bool IsNoticeFreeCommand(int32_t code) {
  return (DbiCommandEntryOf(code).traits & kNoticeFree) != 0;
}

// Whether a request of `code` is headed by its own text (a connect
// request's) rather than by its title.
inline bool HasOwnHeading(int32_t code) {
  return (DbiCommandEntryOf(code).traits & kOwnHeading) != 0;
}
