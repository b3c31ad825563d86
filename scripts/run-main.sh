#!/usr/bin/env bash
# Sets up what is missing, builds everything, plays a session through the
# module and prints the trace:
#
#   scripts/run-main.sh [SESSION]
#
# By default the session against a real database: a SQLite file that it
# creates in the build folder, reached through the ODBC driver, Wine's ODBC,
# unixODBC and the SQLite ODBC driver. Any other session file may be named,
# such as standins/session_player/sessions/sample.session (the sample driver).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
session="$(realpath "${1:-$root/standins/session_player/sessions/sqlite.session}")"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
source "$root/scripts/wine-session.sh"
build="${QX_BUILD_DIR:-$root/build}"
# unixODBC reads the project's own driver and data source names.
export ODBCSYSINI="$root/standins/odbc_driver/odbc"
trace="$build/main-session.log"
rm -f "$trace" "$build/sqlite-session.db"
# The session's database file is named relative to the build folder.
cd "$build"
wine "$build/bin/qxplay.exe" --trace "$(winepath -w "$trace")" "$(winepath -w "$session")"
cat "$trace"
echo
# The answers the trace holds: qxtrace's report of it.
echo
"$build/native/bin/qxtrace" "$trace"
