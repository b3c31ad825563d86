// Memory running out is an exception that the reading catches: it stops,
// and the report covers what was read. Throwing it needs a little memory
// of the thread's own, which a thread's first exception sets up (with
// thread-local storage emulated, as on 32-bit Windows, that is where the
// thread's exception state lives): when that first exception is memory
// running out, there is none left for it and the process aborts. So each
// thread that reads throws one at its start, while there is room.
#pragma once

#include <new>

namespace qxtrace {

inline void PrepareForMemoryRunningOut() {
  try {
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace qxtrace
