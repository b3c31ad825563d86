#pragma once
// The LEVEL setting's bits, read once into what each of them turns on.

#include <stdint.h>

struct LevelFlags {
  bool fetchedValues;       // bit 0: the values after DBI_FETCHNEXT and DBI_RTFETCHNEXT
  bool selectDescriptions;  // bit 1: the column lines' five type numbers and
                            // the four select-description titles
  bool furtherTitles;       // bit 2: the titles of DBI_DATE_STRING and DBI_DBHANDLE
};

constexpr LevelFlags ReadLevelFlags(uint32_t level) {
  return LevelFlags{(level & 1) != 0, (level & 2) != 0, (level & 4) != 0};
}
