/* What the benchmarks' native ODBC programs share: the test of a return
 * code, the end of a run on a failure with the driver manager's diagnostic,
 * and the monotonic clock they time with. Its includer defines _GNU_SOURCE
 * first, for program_invocation_short_name. */
#ifndef QX_BENCH_ODBC_HELPERS_H
#define QX_BENCH_ODBC_HELPERS_H

#include <errno.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int Failed(SQLRETURN rc) { return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO; }

static void Die(const char* what, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = "", message[512] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
  fprintf(stderr, "%s: %s failed: %s %s\n", program_invocation_short_name, what, state, message);
  exit(1);
}

static double NowMicroseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

#endif
