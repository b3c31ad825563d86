#include "vocabulary/operation_titles.h"

#include "vocabulary/dbi_commands.h"

const char* OperationTitle(int32_t code, const LevelFlags& level) {
  const DbiCommandEntry& entry = DbiCommandEntryOf(code);
  if (entry.title == nullptr) return "";
  switch (entry.titleLevel) {
    case kWithSelectDescriptions:
      return level.selectDescriptions ? entry.title : "";
    case kWithFurtherTitles:
      return level.furtherTitles ? entry.title : "";
    default:
      return entry.title;
  }
}
