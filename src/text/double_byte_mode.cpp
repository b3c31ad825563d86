#include "text/double_byte_mode.h"

#include <windows.h>

int DetectDoubleByteMode() {
  CPINFO info = {};
  // A failed query leaves MaxCharSize at 0: single-byte mode.
  GetCPInfo(CP_ACP, &info);
  return info.MaxCharSize > 1 ? 1 : 0;
}

// The initialiser runs in the module's start-up code, before DllMain.
static const int doubleByteMode = DetectDoubleByteMode();

int IsDoubleByteMode() { return doubleByteMode; }
