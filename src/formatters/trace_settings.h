#pragma once
// The settings of one connection's trace: section QXTRACE of WIN.INI, read
// once when the connection's trace context is made, so that a change there
// reaches the next connection. A plain record; the formatters and the
// dispatcher only read it.

#include <stdint.h>

#include "vocabulary/level_flags.h"

struct TraceSettings {
  // LEVEL, default 3, as the flags its bits turn on.
  LevelFlags level;
  // ShowBindings, default 1. Non-zero: bind values, column descriptions and
  // select buffers are traced.
  uint32_t showBindings;
  // TIMING, default 1. Non-zero: every timed request gets its timing suffix.
  uint32_t timing;
  // ShowDBINames, default 0. Non-zero: every request is labelled with its
  // DBI command name.
  uint32_t showDbiNames;
  // BUFFER, default 0: the KiB of the trace file's output buffer, which the
  // process's connections that write to the file share; 0 writes every
  // output as it is made.
  uint32_t bufferKiB;
  // CLOCK, default 0. Non-zero: clock lines in the trace, one as the
  // connection's trace starts and one before a request when a second or
  // more has passed since the file's last.
  uint32_t clock;
};
