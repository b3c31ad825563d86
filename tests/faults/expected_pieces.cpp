#include "faults/expected_pieces.h"

#include <stdio.h>
#include <string.h>

#include <functional>

#include "faults/request_maker.h"
#include "support/trace_test.h"

void Settings::Apply() const {
  ModuleHooks::SetProfileInt("LEVEL", static_cast<int>(level));
  ModuleHooks::SetProfileInt("ShowBindings", static_cast<int>(showBindings));
  ModuleHooks::SetProfileInt("TIMING", static_cast<int>(timing));
  ModuleHooks::SetProfileInt("ShowDBINames", static_cast<int>(showDbiNames));
}

namespace {

const char* Text(const unsigned char* record, unsigned offset) {
  return static_cast<const char*>(GetPointer(record, offset));
}
bool Present(const char* text) { return text != nullptr && text[0] != 0; }
std::string Or(const char* text) { return text != nullptr ? text : ""; }
std::string Held(const unsigned char* at, size_t room) {
  const char* text = reinterpret_cast<const char*>(at);
  return std::string(text, strnlen(text, room));
}

void ForEachElement(const unsigned char* list, const std::function<void(const unsigned char*)>& handle) {
  const unsigned char* node = static_cast<const unsigned char*>(GetPointer(list, 0x00));
  const unsigned char* last = static_cast<const unsigned char*>(GetPointer(list, 0x04));
  while (node != nullptr) {
    const unsigned char* element = static_cast<const unsigned char*>(GetPointer(node, 0x08));
    if (element == nullptr) return;
    handle(element);
    if (node == last) return;
    node = static_cast<const unsigned char*>(GetPointer(node, 0x04));
  }
}

// The label and, for texts, NULL and failed conversions, the value of a
// fetched column, as the row line holds them.
std::string FetchedPiece(const std::string& label, const void* indicator, int32_t type, const void* value) {
  int32_t state = indicator != nullptr ? GetInt(static_cast<const unsigned char*>(indicator), 0) : 0;
  if (state == -1) return label + "NULL";
  if (state == -2) return label + "BAD CONVERSION";
  if (value != nullptr && (type == 1 || type == 2 || type == 14)) return label + static_cast<const char*>(value);
  return label;
}

}  // namespace

bool InTrace(const std::string& trace, const ExpectedPiece& piece) {
  for (size_t at = trace.find(piece.text); at != std::string::npos; at = trace.find(piece.text, at + 1)) {
    if (piece.followers.empty()) return true;
    size_t end = at + piece.text.size();
    for (const std::string& follower : piece.followers) {
      if (follower.empty() ? end == trace.size() : trace.compare(end, follower.size(), follower) == 0) return true;
    }
  }
  return false;
}

std::vector<ExpectedPiece> ExpectedPieces(const unsigned char* block, const Settings& s) {
  std::vector<ExpectedPiece> pieces;
  char prefixText[24];
  snprintf(prefixText, sizeof prefixText, "(%x): ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)));
  const std::string prefix = prefixText;
  const int32_t command = GetInt(block, 0x0FF);
  const int32_t rc = GetInt(block, 0x103);
  auto line = [&](const std::string& content) { pieces.push_back({"\r\n" + prefix + content, {}}); };
  auto ifPresent = [&](const std::string& key, const char* text) {
    if (Present(text)) pieces.push_back({key + text, {}});
  };
  auto bindPieces = [&]() {
    const unsigned char* list = static_cast<const unsigned char*>(GetPointer(block, 0x1BF));
    if (list == nullptr || GetInt(list, 0x14) == 0) return;
    ForEachElement(list, [&](const unsigned char* d) {
      std::string piece = " ID=" + std::string(reinterpret_cast<const char*>(d + 0x18)) + " ";
      if (GetInt(d, 0x04) < 0) piece += "(NULL)";
      else if (GetInt(d, 0x10) == 2) piece += "*" + Or(Text(d, 0x00)) + "*";
      pieces.push_back({piece, {}});
    });
  };
  switch (command) {
    case 2: case 21: case 76: case 88: case 243: case 224: case 75:
      if (const char* statement = Text(block, 0x1A3)) line(statement);
      if (command == 224 && s.showBindings != 0) bindPieces();
      break;
    case 244:
      if (s.showBindings != 0) bindPieces();
      break;
    case 241:
      if (const char* message = Text(block, 0x1BF)) line(message);
      break;
    case 3: {
      line("CONNECT TO " + Held(block + 0x117, 128) + ":");
      const std::pair<const char*, unsigned> keys[] = {
          {"USERID=", 0x1AF}, {"DATABASE=", 0x1A7}, {"LOGID=", 0x197}, {"LOCK=", 0x1B3}, {"SERVER=", 0x19B}};
      for (const auto& key : keys) {
        if (Present(Text(block, key.second))) line(key.first + std::string(Text(block, key.second)));
      }
      break;
    }
    case 67:
      if (const unsigned char* dialog = static_cast<const unsigned char*>(GetPointer(block, 0x1BF))) {
        const char* name = Text(dialog, 0x04);
        line("DIALOG CONNECT" + (Present(name) ? " TO " + std::string(name) : std::string()) + ":");
        const std::pair<const char*, unsigned> keys[] = {
            {"USERID=", 0x18}, {"LOGID=", 0x0C}, {"SERVER=", 0x08}, {"DATA=", 0x14}, {"LOCK=", 0x2A}};
        for (const auto& key : keys) {
          if (Present(Text(dialog, key.second))) line(key.first + std::string(Text(dialog, key.second)));
        }
      }
      break;
    case 8: case 70: case 9: case 61:
      ifPresent(" TABLE=", Text(block, 0x1A3));
      ifPresent(" OWNER=", Text(block, 0x1E7));
      if (command == 61) ifPresent(" USER=", Text(block, 0x1AF));
      break;
    case 64:
      if (const unsigned char* column = static_cast<const unsigned char*>(GetPointer(block, 0x1BF))) {
        pieces.push_back({" name=" + Or(Text(column, 0)), {}});
      }
      break;
    case 111: {
      const unsigned char* check = static_cast<const unsigned char*>(GetPointer(block, 0x1BF));
      const unsigned char* column = static_cast<const unsigned char*>(GetPointer(block, 0x1A3));
      if (check != nullptr && column != nullptr) {
        if (check[0] != 0) {
          pieces.push_back({" TABLE=" + Held(check, 0x102), {" OWNER=", " COLUMN=", "(", " (", "\r\n", ""}});
        }
        ifPresent(" OWNER=", reinterpret_cast<const char*>(check + 0x102));
        ifPresent(" COLUMN=", Text(column, 0));
      }
      break;
    }
    case 120: case 121:
      pieces.push_back({" COLUMN=" + Or(Text(block, 0x1C3)) + " TABLE=" + Or(Text(block, 0x1C7)) + " CLAUSE=" +
                            Or(Text(block, 0x1A3)), {}});
      break;
    case 248:
      if (const char* name = Text(block, 0x1C3)) pieces.push_back({" " + std::string(name), {}});
      break;
    default:
      break;
  }
  // After the driver has returned.
  if (rc != 0) {
    std::string error = "\r\n Error " + std::to_string(rc) + " ";
    int32_t dbms = GetInt(block, 0x1F7);
    if (dbms != 0) error += "(rc " + std::to_string(dbms) + ")";
    std::string text = Held(block, 255);
    if (!text.empty()) error += " : " + text;
    // Only a later line, or the blob length on this one, follows it.
    pieces.push_back({error, {"\r\n", "", " LENGTH="}});
  }
  switch (command) {
    case 22: case 25: {
      const unsigned char* list = static_cast<const unsigned char*>(GetPointer(block, 0x1D7));
      if (s.showBindings == 0 || rc != 0 || list == nullptr || GetInt(list, 0x14) == 0) break;
      ForEachElement(list, [&](const unsigned char* d) {
        ifPresent("name=", Text(d, 0x00));
        ifPresent(",dsntype=", Text(d, 0x0C));
      });
      break;
    }
    case 23: {
      const unsigned char* list = static_cast<const unsigned char*>(GetPointer(block, 0x1D7));
      if ((s.level & 1) == 0 || rc != 0 || list == nullptr) break;
      ForEachElement(list, [&](const unsigned char* d) {
        const char* name = Text(d, 0x00);
        pieces.push_back({FetchedPiece(name != nullptr ? "\t" + std::string(name) + "=" : "\tCOLUMN=",
                                       GetPointer(d, 0x6C), GetInt(d, 0x18), GetPointer(d, 0x68)),
                          {}});
      });
      break;
    }
    case 56: {
      const unsigned char* entries = static_cast<const unsigned char*>(GetPointer(block, 0x1DF));
      if ((s.level & 1) == 0 || rc != 0 || entries == nullptr) break;
      for (int32_t i = 0; i < GetInt(block, 0x1DB); ++i) {
        const unsigned char* e = entries + i * kSelectEntrySize;
        pieces.push_back({FetchedPiece("\tCOLUMN=", GetPointer(e, 0x04), GetInt(e, 0x0C), GetPointer(e, 0x00)), {}});
      }
      break;
    }
    case 54: case 55:
      if (s.showBindings != 0) line(std::to_string(GetInt(block, 0x1DB)) + " Bind Columns");
      break;
    case 38:
      line("^ " + std::to_string(GetInt(block, 0x10B)) + " Rows Affected ");
      break;
    case 53:
      line("^ " + std::to_string(GetInt(block, 0x10B)) + " Columns ");
      break;
    case 84:
      if (const unsigned char* record = static_cast<const unsigned char*>(GetPointer(block, 0x1A3))) {
        const char* syntax = Text(record, 16);
        if (syntax == nullptr) syntax = Text(block, 0x10B);
        line(" SYNTAX=" + Or(syntax));
      }
      break;
    default:
      break;
  }
  return pieces;
}

