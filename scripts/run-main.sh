#!/usr/bin/env bash
# Sets up what is missing, builds everything, plays a session through the
# module and prints the trace and qxtrace's report of it:
#
#   scripts/run-main.sh [SESSION]
#   scripts/run-main.sh --postgres
#
# By default the session against a real database: a SQLite file that it
# creates in the build folder, reached through the ODBC driver, Wine's ODBC,
# unixODBC and the SQLite ODBC driver. Any other session file may be named,
# such as standins/session_player/sessions/sample.session (the sample driver).
# With --postgres, the same session against a database server: the database
# "orders", made afresh on the build tree's own PostgreSQL cluster, which the
# script starts and stops again, through the PostgreSQL ODBC driver
# (standins/session_player/sessions/postgres.session).
#
# The trace is build/main-session.log (build/postgres-session.log with
# --postgres); the one of the run before is kept beside it as
# main-session.previous.log (postgres-session.previous.log), and when there
# is one the run ends with qxtrace's comparison of the two.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
postgres=0
if [ "${1:-}" = --postgres ]; then
  postgres=1
  shift
  [ $# -eq 0 ] || { echo "usage: scripts/run-main.sh [SESSION | --postgres]" >&2; exit 2; }
  session="$root/standins/session_player/sessions/postgres.session"
  name=postgres-session
else
  session="$(realpath "${1:-$root/standins/session_player/sessions/sqlite.session}")"
  name=main-session
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
source "$root/scripts/wine-session.sh"
build="${QX_BUILD_DIR:-$root/build}"
# unixODBC reads the project's own driver and data source names.
export ODBCSYSINI="$root/standins/odbc_driver/odbc"
if [ "$postgres" = 1 ]; then
  # The server stops whatever way the run ends.
  trap 'bash "$root/scripts/postgres-stop.sh" || true; wineserver -k >/dev/null 2>&1 || true' EXIT
  "$root/scripts/postgres-start.sh"
  source "$root/scripts/postgres-env.sh"
  "$qx_pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -c 'SET client_min_messages = warning' \
    -c 'DROP DATABASE IF EXISTS orders WITH (FORCE)' \
    -c 'CREATE DATABASE orders'
fi
trace="$build/$name.log"
previous="$build/$name.previous.log"
# The module appends to its trace: this run's starts afresh, the last one
# moves aside.
if [ -f "$trace" ]; then
  mv -f "$trace" "$previous"
fi
rm -f "$build/sqlite-session.db"
# The session's database file is named relative to the build folder.
cd "$build"
wine "$build/bin/qxplay.exe" --trace "$(winepath -w "$trace")" "$(winepath -w "$session")"
cat "$trace"
echo
# The answers the trace holds: qxtrace's report of it.
echo
"$build/native/bin/qxtrace" "$trace"
echo
echo "The trace: $trace"
if [ -f "$previous" ]; then
  echo "The run before: $previous"
  # Did anything change since the run before? The times do, at least.
  echo
  "$build/native/bin/qxtrace" diff "$previous" "$trace"
else
  echo "Run again to compare with this one (qxtrace diff)."
fi
