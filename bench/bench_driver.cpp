// A driver that answers every request at once with success and does no
// other work: the benchmark's host fills in every result itself, so what is
// measured around this driver is the trace module and the bench alone.
// An observer, when set, learns of each call, so that the benchmark can
// tell what the module wrote before the driver call from what it wrote after.

#include <windows.h>

#include "host_layout.h"

typedef void (*DriverCallObserver)(void);

static DriverCallObserver observer = 0;

extern "C" int32_t WINAPI DriverDispatcher(unsigned char* requestBlock) {
  if (observer != 0) observer();
  PutInt(requestBlock, BlockField::ReturnCode, 0);
  return 0;
}

// Sets the observer of every call; 0 for none. Not for use while requests run.
extern "C" void BenchDriverSetObserver(DriverCallObserver callObserver) { observer = callObserver; }
