// The operation titles a trace line can open with, and what each request
// means for the statement it may act on. Part of the trace format's
// vocabulary, which the parser reads lines with and the model names
// requests by; it depends on nothing else of the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qxtrace {

using TitleId = std::uint16_t;
constexpr TitleId kNoTitle = 0xFFFF;

enum TitleFlag : std::uint16_t {
  kOpensStatement = 1 << 0,   // its text line follows the title line
  kMaybeStatement = 1 << 1,   // PREPARE and EXECUTE: some forms carry text
  kActsOnStatement = 1 << 2,  // adds its time to the open statement
  kFetch = 1 << 3,            // a success fetched one row
  kConnect = 1 << 4,          // starts a connection
  kShutdown = 1 << 5,         // ends the connection after it
  kProcedureCall = 1 << 6,    // unprefixed parameter lines follow
  kInlineBinds = 1 << 7,      // bind lines may follow its text
  kExecute = 1 << 8,          // runs the prepared statement once more
};

struct Title {
  std::string_view name;  // as reports show it and --command names it
  std::uint16_t flags;
};

// The table of titles, by id: TitleAt reads it in the parser's hot path.
extern const Title kTitleTable[];
extern const std::size_t kTitleTableSize;

// Returns the title of an id below TitleCount().
inline const Title& TitleAt(TitleId id) {
  return kTitleTable[id < kTitleTableSize ? id : kTitleTableSize - 1];
}
std::size_t TitleCount();

// Returns the id of the title named exactly `name`, or kNoTitle.
TitleId FindTitle(std::string_view name);
// Returns the id of the title named `name` in any case, or kNoTitle.
TitleId FindTitleIgnoringCase(std::string_view name);

// Titles the parser gives requests that the trace writes without one.
TitleId ConnectTitle();        // "CONNECT TO <dbms>:"
TitleId DialogConnectTitle();  // "DIALOG CONNECT[ TO <dbms>]:"
TitleId BindValuesTitle();     // bind lines of their own request
TitleId MessageTitle();        // a host's debug message line

// Returns true when `text` is a title that a trace line opens with, exactly
// as the module writes it ("FETCH NEXT"): what the parser reads as the
// start of a request rather than as a host's message.
bool IsKnownTitle(std::string_view text);
// Returns every such title, in the order of the table.
std::vector<std::string_view> KnownTitles();

// For a command-name label on a line of its own request's output, returns
// the title of a request that is timed although it may write nothing (bind
// values without lines, a message without text...), or kNoTitle.
TitleId TitleOfSilentLabel(std::string_view dbiName);

}  // namespace qxtrace
