/*
 * Works out from a host request block, read after the driver has answered, which texts the trace
 * of that request must contain. ExpectedPieces goes over the command twice: first for pieces drawn
 * from the request's arguments, then, after a piece for any error, for those drawn from its
 * results. InTrace looks up one piece at a time in the request's output, so neither the order of
 * the pieces nor how often one occurs is checked. The helpers follow pointers stored at byte
 * offsets in the host's records and walk its linked lists.
 */
#include "faults/expected_pieces.h"

#include <stdio.h>
#include <string.h>

#include <functional>

#include "faults/request_maker.h"
#include "support/trace_test.h"

// Writes all four values on every call, so a setting left at its default is set too rather than
// keeping what an earlier test wrote.
void Settings::Apply() const {
  ModuleHooks::SetProfileInt("LEVEL", static_cast<int>(level));
  ModuleHooks::SetProfileInt("ShowBindings", static_cast<int>(showBindings));
  ModuleHooks::SetProfileInt("TIMING", static_cast<int>(timing));
  ModuleHooks::SetProfileInt("ShowDBINames", static_cast<int>(showDbiNames));
}

namespace {

// Follows a pointer stored at the offset. Text that lies in the record itself is read with Held or
// by address instead.
const char* Text(const unsigned char* record, unsigned offset) {
  return static_cast<const char*>(GetPointer(record, offset));
}
bool Present(const char* text) { return text != nullptr && text[0] != 0; }
// Building a std::string from a null pointer is undefined, so null becomes the empty text here.
std::string Or(const char* text) { return text != nullptr ? text : ""; }
// For a text inside a fixed field: strnlen stops at `room`, so a field filled to its last byte
// without a terminator is not read further.
std::string Held(const unsigned char* at, size_t room) {
  const char* text = reinterpret_cast<const char*>(at);
  return std::string(text, strnlen(text, room));
}

// Handles the elements from First to Last inclusive, which is why Last is compared after the call.
// A null node or a null element ends the whole walk; a null element is not skipped.
void ForEachElement(const unsigned char* list,
                    const std::function<void(const unsigned char*)>& handle) {
  const unsigned char* node = GetPointer<const unsigned char>(list, HostList::First);
  const unsigned char* last = GetPointer<const unsigned char>(list, HostList::Last);
  while (node != nullptr) {
    const unsigned char* element = GetPointer<const unsigned char>(node, HostList::NodeElement);
    if (element == nullptr) return;
    handle(element);
    if (node == last) return;
    node = GetPointer<const unsigned char>(node, HostList::NodeNext);
  }
}

// The label and, for texts, NULL and failed conversions, the value of a
// fetched column, as the row line holds them.
std::string FetchedPiece(const std::string& label, const void* indicator, int32_t type,
                         const void* value) {
  // A missing indicator counts as 0, an ordinary value. The two negative states are settled before
  // the value is touched, so its buffer is not read for them.
  int32_t state = indicator != nullptr ? GetInt(indicator, 0) : 0;
  if (state == -1) return label + "NULL";
  if (state == -2) return label + "BAD CONVERSION";
  // Only these three types are read as terminated text. For other types the label alone is
  // expected, and the traced form of the value goes unchecked.
  if (value != nullptr && (type == 1 || type == 2 || type == 14))
    return label + static_cast<const char*>(value);
  return label;
}

}  // namespace

// Tries each occurrence, since an early one may have the wrong follower. With text " TABLE=ab" and
// follower CR LF, the trace " TABLE=abc\r\n TABLE=ab\r\n" fails at position 0, where "c" follows,
// and matches at 12.
bool InTrace(const std::string& trace, const ExpectedPiece& piece) {
  for (size_t at = trace.find(piece.text); at != std::string::npos;
       at = trace.find(piece.text, at + 1)) {
    if (piece.followers.empty()) return true;
    size_t end = at + piece.text.size();
    for (const std::string& follower : piece.followers) {
      // Comparing zero characters would succeed anywhere, so the empty follower needs its own test
      // for the end of the trace.
      if (follower.empty() ? end == trace.size()
                           : trace.compare(end, follower.size(), follower) == 0)
        return true;
    }
  }
  return false;
}

std::vector<ExpectedPiece> ExpectedPieces(const unsigned char* block, const Settings& s) {
  std::vector<ExpectedPiece> pieces;
  char prefixText[24];
  // The block's address is cut to 32 bits and written in lowercase hex without leading zeros:
  // 0x0012FF40 gives "(12ff40): ".
  snprintf(prefixText, sizeof prefixText,
           "(%x): ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)));
  const std::string prefix = prefixText;
  const int32_t command = GetInt(block, BlockField::Command);
  const int32_t rc = GetInt(block, BlockField::ReturnCode);
  // The leading CR LF and prefix tie the content to the start of a trace line of this block. What
  // follows the content is left open.
  auto line = [&](const std::string& content) {
    pieces.push_back({"\r\n" + prefix + content, {}});
  };
  auto ifPresent = [&](const std::string& key, const char* text) {
    if (Present(text)) pieces.push_back({key + text, {}});
  };
  // A null list or a count of 0 asks for no pieces, and the nodes are then not visited.
  auto bindPieces = [&]() {
    const unsigned char* list =
        static_cast<const unsigned char*>(GetPointer(block, BlockField::SecondArgument));
    if (list == nullptr || GetInt(list, HostList::Count) == 0) return;
    ForEachElement(list, [&](const unsigned char* d) {
      // The identifier lies in the record, while the value is reached through a pointer.
      // Identifier "7" with type 2 and value "abc" gives " ID=7 *abc*"; a negative indicator gives
      // " ID=7 (NULL)"; any other type gives just " ID=7 ".
      std::string piece =
          " ID=" + std::string(reinterpret_cast<const char*>(d + BindField::Identifier)) + " ";
      if (GetInt(d, BindField::Indicator) < 0)
        piece += "(NULL)";
      else if (GetInt(d, BindField::Type) == 2)
        piece += "*" + Or(Text(d, BindField::Value)) + "*";
      pieces.push_back({piece, {}});
    });
  };
  // This pass does not look at the return code: the arguments must be in the trace even when the
  // request failed.
  switch (command) {
    case DBI_COMPILE:
    case DBI_PREPARE:
    case DBI_PARSE:
    case DBI_RUNTIME_EXECUTE:
    case DBI_PREPARE_FOR_INPUT_PARMS:
    case DBI_PREPARE_WITHPARM:
    case DBI_PROC_PREPARE:
      if (const char* statement = Text(block, BlockField::FirstArgument)) line(statement);
      if (command == DBI_PREPARE_WITHPARM && s.showBindings != 0) bindPieces();
      break;
    case DBI_BIND_FOR_INPUT_PARMS:
      if (s.showBindings != 0) bindPieces();
      break;
    case DBI_DEBUG_MESSAGE:
      if (const char* message = Text(block, BlockField::SecondArgument)) line(message);
      break;
    case DBI_CONNECT: {
      line("CONNECT TO " + Held(block + BlockField::DbmsName, BlockRoom::DbmsName) + ":");
      const std::pair<const char*, unsigned> keys[] = {{"USERID=", BlockField::UserId},
                                                       {"DATABASE=", BlockField::Database},
                                                       {"LOGID=", BlockField::LogId},
                                                       {"LOCK=", BlockField::Lock},
                                                       {"SERVER=", BlockField::Server}};
      // Each parameter that is present must have a prefixed line of its own; a null or empty one
      // asks for nothing.
      for (const auto& key : keys) {
        if (Present(Text(block, key.second)))
          line(key.first + std::string(Text(block, key.second)));
      }
      break;
    }
    case DBI_DIALOG_CONNECT:
      if (const unsigned char* dialog =
              static_cast<const unsigned char*>(GetPointer(block, BlockField::SecondArgument))) {
        const char* name = Text(dialog, DialogField::DbmsName);
        // Without a name the line is "DIALOG CONNECT:", with the name X it is "DIALOG CONNECT TO
        // X:".
        line("DIALOG CONNECT" + (Present(name) ? " TO " + std::string(name) : std::string()) + ":");
        const std::pair<const char*, unsigned> keys[] = {{"USERID=", DialogField::UserId},
                                                         {"LOGID=", DialogField::LogId},
                                                         {"SERVER=", DialogField::Server},
                                                         {"DATA=", DialogField::Data},
                                                         {"LOCK=", DialogField::Lock}};
        for (const auto& key : keys) {
          if (Present(Text(dialog, key.second)))
            line(key.first + std::string(Text(dialog, key.second)));
        }
      }
      break;
    case DBI_TABLE_INFO:
    case DBI_COMPLETE_TABLE_INFO:
    case DBI_COLUMNS_INFO:
    case DBI_UNIQUE_KEY:
      // These pieces carry no prefix, as they may stand anywhere within a line.
      ifPresent(" TABLE=", Text(block, BlockField::FirstArgument));
      ifPresent(" OWNER=", Text(block, BlockField::OwnerName));
      if (command == DBI_UNIQUE_KEY) ifPresent(" USER=", Text(block, BlockField::UserId));
      break;
    case DBI_COLUMN_INFO:
      if (const unsigned char* column =
              static_cast<const unsigned char*>(GetPointer(block, BlockField::SecondArgument))) {
        pieces.push_back({" name=" + Or(Text(column, ColumnRecordField::Name)), {}});
      }
      break;
    case DBI_CHECK_TABLE: {
      const unsigned char* check =
          static_cast<const unsigned char*>(GetPointer(block, BlockField::SecondArgument));
      const unsigned char* column =
          static_cast<const unsigned char*>(GetPointer(block, BlockField::FirstArgument));
      if (check != nullptr && column != nullptr) {
        // The test of the first byte, and the use of the owner's offset as the room of the table
        // name, both rely on the name starting the record. The followers make a name that runs on
        // in the trace fail to match.
        if (check[0] != 0) {
          pieces.push_back({" TABLE=" + Held(check + CheckField::TableName, CheckField::OwnerName),
                            {" OWNER=", " COLUMN=", "(", " (", "\r\n", ""}});
        }
        ifPresent(" OWNER=", reinterpret_cast<const char*>(check + CheckField::OwnerName));
        ifPresent(" COLUMN=", Text(column, ColumnRecordField::Name));
      }
      break;
    }
    case DBI_READ_BLOB:
    case DBI_WRITE_BLOB:
      // One piece rather than three, so the parts must be adjacent and in this order. A null text
      // leaves its label with nothing after it.
      pieces.push_back({" COLUMN=" + Or(Text(block, BlockField::ObjectName)) +
                            " TABLE=" + Or(Text(block, BlockField::BlobTable)) +
                            " CLAUSE=" + Or(Text(block, BlockField::FirstArgument)),
                        {}});
      break;
    case DBI_RPC_EXECUTE:
      if (const char* name = Text(block, BlockField::ObjectName))
        pieces.push_back({" " + std::string(name), {}});
      break;
    default:
      break;
  }
  // After the driver has returned.
  if (rc != 0) {
    // Return code -1, driver code 5 and text "bad" give " Error -1 (rc 5) : bad" on a new line.
    // Without the driver code two spaces remain before the colon.
    std::string error = "\r\n Error " + std::to_string(rc) + " ";
    int32_t dbms = GetInt(block, BlockField::DbmsReturnCode);
    if (dbms != 0) error += "(rc " + std::to_string(dbms) + ")";
    std::string text = Held(block + BlockField::ErrorText, BlockRoom::ErrorText);
    if (!text.empty()) error += " : " + text;
    // Only a later line, or the blob length on this one, follows it.
    pieces.push_back({error, {"\r\n", "", " LENGTH="}});
  }
  switch (command) {
    case DBI_DESCRIBE:
    case DBI_SELBIND: {
      const unsigned char* list =
          static_cast<const unsigned char*>(GetPointer(block, BlockField::ColumnList));
      // Column descriptions are expected only after success, so a failed request is not asked for
      // what its column list holds.
      if (s.showBindings == 0 || rc != 0 || list == nullptr || GetInt(list, HostList::Count) == 0) {
        break;
      }
      ForEachElement(list, [&](const unsigned char* d) {
        ifPresent("name=", Text(d, ColumnField::Name));
        ifPresent(",dsntype=", Text(d, ColumnField::TypeText));
      });
      break;
    }
    case DBI_FETCHNEXT: {
      const unsigned char* list =
          static_cast<const unsigned char*>(GetPointer(block, BlockField::ColumnList));
      // Rows depend on the lowest bit of the level: the default 3 has it, 2 does not.
      if ((s.level & 1) == 0 || rc != 0 || list == nullptr) break;
      ForEachElement(list, [&](const unsigned char* d) {
        const char* name = Text(d, ColumnField::Name);
        // Only a null name falls back to "COLUMN"; an empty one gives a tab and "=".
        pieces.push_back(
            {FetchedPiece(name != nullptr ? "\t" + std::string(name) + "=" : "\tCOLUMN=",
                          GetPointer(d, ColumnField::Indicator), GetInt(d, ColumnField::HostType),
                          GetPointer(d, ColumnField::Value)),
             {}});
      });
      break;
    }
    case DBI_RTFETCHNEXT: {
      const unsigned char* entries =
          static_cast<const unsigned char*>(GetPointer(block, BlockField::SelectBuffer));
      if ((s.level & 1) == 0 || rc != 0 || entries == nullptr) break;
      // Entries lie side by side, Size bytes apart, unlike the linked list of the other fetch. A
      // count of 0 or less gives no pieces.
      for (int32_t i = 0; i < GetInt(block, BlockField::SelectCount); ++i) {
        const unsigned char* e = entries + i * SelectEntryField::Size;
        pieces.push_back({FetchedPiece("\tCOLUMN=", GetPointer(e, SelectEntryField::Indicator),
                                       GetInt(e, SelectEntryField::Type),
                                       GetPointer(e, SelectEntryField::Value)),
                          {}});
      }
      break;
    }
    case DBI_GET_SELECT_INFO:
    case DBI_BIND_SELECT_BUFFER:
      if (s.showBindings != 0)
        line(std::to_string(GetInt(block, BlockField::SelectCount)) + " Bind Columns");
      break;
    case DBI_GET_AFFECTED_ROWS:
      line("^ " + std::to_string(GetInt(block, BlockField::ResultSlot)) + " Rows Affected ");
      break;
    case DBI_GET_SELECT_ITEMS:
      line("^ " + std::to_string(GetInt(block, BlockField::ResultSlot)) + " Columns ");
      break;
    case DBI_OUTERJOIN_SYNTAX:
      if (const unsigned char* record =
              static_cast<const unsigned char*>(GetPointer(block, BlockField::FirstArgument))) {
        const char* syntax = Text(record, OuterJoinRecordField::Syntax);
        // The result slot is used only when the record's pointer is null; an empty syntax text in
        // the record is kept.
        if (syntax == nullptr) syntax = Text(block, BlockField::ResultSlot);
        line(" SYNTAX=" + Or(syntax));
      }
      break;
    default:
      break;
  }
  return pieces;
}
