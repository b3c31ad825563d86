#pragma once
// The programs the player plays with, loaded from its own folder the way a
// host loads them: the stand-in host runtime, the trace module and the
// sample driver, with the entries the player calls.

#include <windows.h>

#include <stdint.h>

#include <string>

#include "driver_control.h"
#include "host_values.h"

typedef int32_t(WINAPI* TraceMainDispatcherFunction)(void* requestBlock);

struct StandIns {
  HMODULE hostRuntime = 0;
  HMODULE traceModule = 0;
  HMODULE sampleDriver = 0;
  TraceMainDispatcherFunction traceMainDispatcher = 0;
  void (*setSetting)(const char* section, const char* key, const char* value) = 0;
  MakeDecimalFunction makeDecimal = 0;
  void (*queueAnswer)(const DriverAnswer* answer) = 0;
  void (*rejectUnknownCommands)(int on) = 0;
};

// The dispatcher of the real driver of a connection whose DBMS name is
// `dbmsName` ("TRACE ODBC" or "ODBC": what follows the first blank, in
// upper case), found as the module finds it: the host's module name
// service, then the driver's DriverDispatcher. 0 with `error` set when
// there is none.
TraceMainDispatcherFunction DriverDispatcherFor(const StandIns& standIns, const char* dbmsName,
                                                std::string* error);

// Loads the three modules from `directory` (ending in a backslash). Returns
// false with `error` set when one of them or one of its entries is missing.
bool LoadStandIns(const std::string& directory, StandIns* standIns, std::string* error);
