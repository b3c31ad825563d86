#include "text/double_byte_mode.h"

#include <windows.h>

bool DetectDoubleByteMode() {
  CPINFO info = {};
  // A failed query leaves MaxCharSize at 0: single-byte mode.
  GetCPInfo(CP_ACP, &info);
  return info.MaxCharSize > 1;
}

// The initialiser runs in the module's start-up code, before DllMain.
static const bool doubleByteMode = DetectDoubleByteMode();

bool IsDoubleByteMode() { return doubleByteMode; }
