// A driver that nothing loads before the module does: it proves that the
// module loads a driver module that the process does not hold yet. It
// answers every request with success and counts them.

#include <windows.h>

#include <stdint.h>

#include "host_layout.h"

static LONG requests = 0;

extern "C" int32_t WINAPI DriverDispatcher(unsigned char* requestBlock) {
  InterlockedIncrement(&requests);
  PutInt(requestBlock, BlockField::ReturnCode, 0);
  return 0;
}

extern "C" int32_t LateDriverRequests(void) { return requests; }
